-- A goods store of one of the two oldest layouts (version 4): moved aside and migrated into a new store.
CREATE TABLE KeyValues(key TEXT,value TEXT, UNIQUE (key));
INSERT INTO KeyValues (key, value) VALUES ('version', '4');
CREATE TABLE Goods (ClientId TEXT(32) PRIMARY KEY, Title TEXT, Status INTEGER, BulkPrice NUMBERIC,
  ShopCategoryId INTEGER, PictureURL TEXT);
INSERT INTO Goods VALUES ('0123456789ABCDEF0123456789ABCDEF', '旧宝贝', 5, 8.5, 7, 'http://img.example/1.jpg');
