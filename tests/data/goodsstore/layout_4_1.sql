-- A goods store of layout 4.1: the tables before the eleven upgrade steps, with one goods, one user-info
-- row and one category so that the upgrade can be seen to keep the data.
CREATE TABLE KeyValues(key TEXT,value TEXT, UNIQUE (key));
INSERT INTO KeyValues (key, value) VALUES ('version', '4.1');
CREATE TABLE Goods (ClientId TEXT(32) PRIMARY KEY UNIQUE,ServerId TEXT(32),GoodsGroupId TEXT(32),GoodsGroupPath TEXT,
  Title TEXT,AuctionType TEXT(8),CategoryId INTEGER,ShopCategoryIds TEXT,Quantity INTEGER,Duration INTEGER,
  StartDate TEXT(16),StuffStatus INTEGER,Price NUMBERIC,Increment NUMBERIC,Prov TEXT,City TEXT,ShippingOption INTEGER,
  OrdinaryPostFee NUMBERIC,FastPostFee NUMBERIC,EMSPostFee NUMBERIC,PaymentOption INTEGER,HaveInvoice INTEGER,
  HaveGuarantee INTEGER,AutoRepost INTEGER,InShopWindow INTEGER,UploadFailedMsg TEXT,Description TEXT,
  SyncStatus INTEGER,ApproveStatus INTEGER,Properties BLOB,Rebate INTEGER,PostPageId INTEGER,otherInfo TEXT,
  LastModifyTime TEXT, UploadStatus INTEGER DEFAULT 100, Action_Point INTEGER, Properties_alias TEXT,
  InputPropIds TEXT, InputPropStr TEXT, SellerCode TEXT);
INSERT INTO Goods (ClientId, ServerId, GoodsGroupId, Title, CategoryId, Price)
  VALUES ('0123456789ABCDEF0123456789ABCDEF', '12345', 'F023472AB03F4907B3BDED9E12263BB0', '旧宝贝', 50010850, 12.5);
CREATE TABLE GoodsGroup (Id TEXT PRIMARY KEY UNIQUE,ParentId TEXT,Name TEXT,TranslationKey TEXT,ExtraInfo TEXT,
  Flags INTEGER);
INSERT INTO GoodsGroup VALUES ('F023472AB03F4907B3BDED9E12263BB0', '', '', 'StorageGroup', '', 67);
CREATE TABLE UserInfo (UserName TEXT,UserType INTEGER,PicCount INTEGER,PicSize INTEGER,SkuPicCount INTEGER,
  SkuPicSize INTEGER,RepostLevel INTEGER,UNIQUE (UserName));
INSERT INTO UserInfo VALUES ('seller', 1, 5, 500, 24, 500, 0);
CREATE TABLE Category (Id INTEGER PRIMARY KEY UNIQUE,Name TEXT,ParentId INTEGER,SortOrder INTEGER);
INSERT INTO Category VALUES (50010850, '连衣裙', 16, 1);
CREATE TABLE CategoryProperty (CategoryId INTEGER,PropertyId INTEGER,AliasName TEXT,Required INTEGER,
  MultiSelect INTEGER,SortOrder INTEGER,KeyProperty INTEGER,SellProperty INTEGER,ParentId INTEGER,
  ParentValueId INTEGER,AllowPic INTEGER,CustomerRename INTEGER,IsEnumProp INTEGER,IsInputProp INTEGER,
  ChildTemplate TEXT,UNIQUE (CategoryId, PropertyId));
CREATE TABLE CategoryPropertyValue (CategoryId INTEGER,PropertyId INTEGER,ValueId INTEGER,SortOrder INTEGER,
  ValueName TEXT,UNIQUE (CategoryId, PropertyId, ValueId));
CREATE TABLE PropertyValueRelation (CategoryId INTEGER,SPUId INTEGER,Properties TEXT,AffectedProperties TEXT,
  Description TEXT,SPUTitle TEXT,UNIQUE (CategoryId, Properties));
CREATE TABLE ShopCategory (Id INTEGER PRIMARY KEY UNIQUE,Name TEXT,ParentId INTEGER,SortOrder INTEGER);
CREATE TABLE UpdateData (DataName TEXT PRIMARY KEY UNIQUE,LastUpdateTime TEXT);
CREATE TABLE PostPages (Id INTEGER PRIMARY KEY UNIQUE,Name TEXT,Demo TEXT);
CREATE TABLE ShopCategoryMapGroup (groupType INTEGER,ShopCategoryId INTEGER,groupId TEXT(32) PRIMARY KEY UNIQUE);
CREATE TABLE PicUnit (GoodsId TEXT,PicServerId TEXT,PicClientId TEXT(32) PRIMARY KEY UNIQUE,Type INTEGER,
  PicIndex INTEGER,Properties TEXT,Name TEXT,ImgStatus INTEGER);
CREATE TABLE SkuUnit (Id INTEGER,GoodsId TEXT,Quantity INTEGER,Price INTEGER,Properties TEXT,Outcode TEXT,
  UNIQUE (GoodsId, Properties));
