-- Trade.db as stores of goods-store versions up to 4.3 left it: none of the columns and tables that
-- later upgrade steps add. One trade with one order line, to show that upgrades keep the rows.
CREATE TABLE Trades (tid TEXT(32) PRIMARY KEY UNIQUE,title TEXT,created TEXT,pay_time TEXT,consign_time TEXT,end_time TEXT,modified TEXT,type TEXT,num INTEGER,child_orders_count INTEGER,buyer_message TEXT,seller_memo TEXT,fundra_no TEXT,point_fee NUMBERIC,cod_fee NUMBERIC,payment NUMBERIC,total_fee NUMBERIC,status INTEGER,shipping INTEGER,seller_rate INTEGER,post_fee NUMBERIC,company_code TEXT,company_name TEXT,out_sid TEXT,buyer_nick TEXT,buyer_fundra_no TEXT,buyer_email TEXT,receiver_name TEXT,receiver_state TEXT,receiver_city TEXT,receiver_distrinct TEXT,receiver_address TEXT,receiver_zip TEXT,receiver_mobile TEXT,receiver_phone TEXT,receiver_company TEXT,download_fullinfo INTEGER,goods_titles TEXT, user_define_1 TEXT,user_define_2 TEXT,user_define_3 TEXT);
CREATE INDEX Trades_modified_Index ON Trades (modified);
CREATE TABLE Orders (tid TEXT(32) PRIMARY KEY UNIQUE,parent_tid TEXT(32),iid TEXT,title TEXT,num INTEGER,price NUMBERIC,status INTEGER,total_fee NUMBERIC,payment NUMBERIC,discount_fee NUMBERIC,adjust_fee NUMBERIC);
CREATE INDEX Orders_parent_tid_Index ON Orders (parent_tid);
CREATE TABLE LogisticCompanyInfo (company_id TEXT,company_code TEXT,company_name TEXT,UNIQUE (company_id));
CREATE TABLE TradesUpdateData (UpdateName TEXT PRIMARY KEY UNIQUE,LastUpdateTime TEXT);
INSERT INTO Trades (tid, title, pay_time, status, seller_rate, download_fullinfo, buyer_nick, payment, post_fee)
    VALUES ('T43', '旧订单', '2010-04-01 10:00:00', 20, 0, 0, '老买家', 30.5, 5);
INSERT INTO Orders (tid, parent_tid, title, num, price, status) VALUES ('O43', 'T43', '旧宝贝', 1, 25.5, 20);
INSERT INTO TradesUpdateData VALUES ('Trades', '2010-04-01 10:00:00');
