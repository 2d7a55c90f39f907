-- A goods store of layout 5.0: every step but the SKU columns of steps 10 and 11 done.
CREATE TABLE KeyValues(key TEXT,value TEXT, UNIQUE (key));
INSERT INTO KeyValues (key, value) VALUES ('version', '5.0');
CREATE TABLE Goods (ClientId TEXT(32) PRIMARY KEY UNIQUE,ServerId TEXT(32),GoodsGroupId TEXT(32),GoodsGroupPath TEXT,
  Title TEXT,AuctionType TEXT(8),CategoryId INTEGER,ShopCategoryIds TEXT,Quantity INTEGER,Duration INTEGER,
  StartDate TEXT(16),StuffStatus INTEGER,Price NUMBERIC,Increment NUMBERIC,Prov TEXT,City TEXT,ShippingOption INTEGER,
  OrdinaryPostFee NUMBERIC,FastPostFee NUMBERIC,EMSPostFee NUMBERIC,PaymentOption INTEGER,HaveInvoice INTEGER,
  HaveGuarantee INTEGER,AutoRepost INTEGER,InShopWindow INTEGER,UploadFailedMsg TEXT,Description TEXT,
  SyncStatus INTEGER,ApproveStatus INTEGER,Properties BLOB,Rebate INTEGER,PostPageId INTEGER,otherInfo TEXT,
  LastModifyTime TEXT, UploadStatus INTEGER DEFAULT 100, Action_Point INTEGER, Properties_alias TEXT,
  InputPropIds TEXT, InputPropStr TEXT, SellerCode TEXT, AutoFill INTEGER DEFAULT 0, NumberId INTEGER DEFAULT 0,
  HaveFastDeliver INTEGER DEFAULT 0, SecondKill INTEGER DEFAULT 0);
INSERT INTO Goods (ClientId, ServerId, NumberId, GoodsGroupId, Title, CategoryId, Price)
  VALUES ('0123456789ABCDEF0123456789ABCDEF', '12345', 9876543210123, 'F023472AB03F4907B3BDED9E12263BB0', '旧宝贝',
          50010850, 12.5);
CREATE TABLE GoodsGroup (Id TEXT PRIMARY KEY UNIQUE,ParentId TEXT,Name TEXT,TranslationKey TEXT,ExtraInfo TEXT,
  Flags INTEGER);
INSERT INTO GoodsGroup VALUES ('F023472AB03F4907B3BDED9E12263BB0', '', '', 'StorageGroup', '', 67);
CREATE TABLE UserInfo (UserName TEXT,UserType INTEGER,PicCount INTEGER,PicSize INTEGER,SkuPicCount INTEGER,
  SkuPicSize INTEGER,RepostLevel INTEGER,Is_Service_W_Shop INTEGER DEFAULT 0,DbNum TEXT DEFAULT '',
  MediaSupport INTEGER DEFAULT 0,VerticalMarket TEXT DEFAULT '',FastDeliver_ INTEGER DEFAULT 0,UNIQUE (UserName));
INSERT INTO UserInfo (UserName, UserType, PicCount, PicSize, SkuPicCount, SkuPicSize, RepostLevel)
  VALUES ('seller', 1, 5, 500, 24, 500, 0);
CREATE TABLE Category (Id INTEGER PRIMARY KEY UNIQUE,Name TEXT,ParentId INTEGER,SortOrder INTEGER,
  Features TEXT DEFAULT '');
INSERT INTO Category VALUES (50010850, '连衣裙', 16, 1, 'vm:1');
CREATE TABLE CategoryProperty (CategoryId INTEGER,PropertyId INTEGER,AliasName TEXT,Required INTEGER,
  MultiSelect INTEGER,SortOrder INTEGER,KeyProperty INTEGER,SellProperty INTEGER,ParentId INTEGER,
  ParentValueId INTEGER,AllowPic INTEGER,CustomerRename INTEGER,IsEnumProp INTEGER,IsInputProp INTEGER,
  ChildTemplate TEXT,UNIQUE (CategoryId, PropertyId));
CREATE TABLE CategoryPropertyValue (CategoryId INTEGER,PropertyId INTEGER,ValueId INTEGER,SortOrder INTEGER,
  ValueName TEXT,BusinessBrand INTEGER DEFAULT 0,ValueName_Alias INTEGER DEFAULT '',
  UNIQUE (CategoryId, PropertyId, ValueId));
CREATE TABLE PropertyValueRelation (CategoryId INTEGER,SPUId INTEGER,Properties TEXT,AffectedProperties TEXT,
  Description TEXT,SPUTitle TEXT,UNIQUE (CategoryId, Properties));
CREATE TABLE ShopCategory (Id INTEGER PRIMARY KEY UNIQUE,Name TEXT,ParentId INTEGER,SortOrder INTEGER);
CREATE TABLE UpdateData (DataName TEXT PRIMARY KEY UNIQUE,LastUpdateTime TEXT);
CREATE TABLE PostPages (Id INTEGER PRIMARY KEY UNIQUE,Name TEXT,Demo TEXT);
CREATE TABLE ShopCategoryMapGroup (groupType INTEGER,ShopCategoryId INTEGER,groupId TEXT(32) PRIMARY KEY UNIQUE);
CREATE TABLE PicUnit (GoodsId TEXT,PicServerId TEXT,PicClientId TEXT(32) PRIMARY KEY UNIQUE,Type INTEGER,
  PicIndex INTEGER,Properties TEXT,Name TEXT,ImgStatus INTEGER,Url INTEGER DEFAULT '');
CREATE TABLE VideoUnit (GoodsId TEXT,VideoServerId INTEGER,VideoClientId TEXT(32) PRIMARY KEY UNIQUE,
  VideoId INTEGER,VideoURL TEXT,VideoPreviewName TEXT,VideoStatus INTEGER);
CREATE TABLE UniqueGoodsRecord (ServerId TEXT PRIMARY KEY UNIQUE,md5 TEXT,UpdateTime TEXT,
  NumberId INTEGER DEFAULT 0);
CREATE TABLE SkuUnit (Id INTEGER,GoodsId TEXT,Quantity INTEGER,Price INTEGER,Properties TEXT,Outcode TEXT,
  UNIQUE (GoodsId, Properties));
