-- A goods store of the oldest layout (version 2): moved aside and migrated into a new store.
CREATE TABLE KeyValues(key TEXT,value TEXT, UNIQUE (key));
INSERT INTO KeyValues (key, value) VALUES ('version', '2');
CREATE TABLE Goods (ClientId TEXT(32) PRIMARY KEY, Title TEXT, Status INTEGER, BulkPrice NUMBERIC);
INSERT INTO Goods VALUES ('0123456789ABCDEF0123456789ABCDEF', '旧宝贝', 6, 8.5);
