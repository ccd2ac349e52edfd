-- Tables added after the first release. Every new database has them; a database from
-- before them gets them when the program opens it (Schema::addMissingTables), and the
-- checks of restore and opening accept a database without them.

-- Search keys: what the program derives from names and numbers so that a customer, a
-- contact or goods is found by the pinyin a clerk types, and a likely duplicate customer
-- by its company name, person, phone or e-mail written in a normal form. Each row repeats
-- the texts it was made from (Src…), so a key left behind by a change made outside the
-- program is seen and made again when the program opens the database. The program keeps
-- them on every save, import and merge; a database without them gets them at its first
-- opening. Nothing but the program's searches reads these tables.

CREATE TABLE T_CustKey (
  CustID         INTEGER PRIMARY KEY,
  SrcCompany     VARCHAR(100),
  SrcPerson      VARCHAR(50),
  SrcTel         VARCHAR(50),
  SrcMobile      VARCHAR(50),
  SrcEmail       VARCHAR(255),
  CompanyPinyin  LONGTEXT,
  PersonPinyin   LONGTEXT,
  CompanyKey     VARCHAR(100),
  PersonKey      VARCHAR(50),
  TelKey         VARCHAR(50),
  MobileKey      VARCHAR(50),
  EmailKey       VARCHAR(255)
);

-- Only rows with a key are indexed: most customers have no mobile or e-mail.
CREATE INDEX idx_T_CustKey_CompanyKey ON T_CustKey (CompanyKey) WHERE CompanyKey IS NOT NULL;
-- A person name counts only between customers without a company name.
CREATE INDEX idx_T_CustKey_PrivatePerson ON T_CustKey (PersonKey) WHERE PersonKey IS NOT NULL AND CompanyKey IS NULL;
CREATE INDEX idx_T_CustKey_TelKey ON T_CustKey (TelKey) WHERE TelKey IS NOT NULL;
CREATE INDEX idx_T_CustKey_MobileKey ON T_CustKey (MobileKey) WHERE MobileKey IS NOT NULL;
CREATE INDEX idx_T_CustKey_EmailKey ON T_CustKey (EmailKey) WHERE EmailKey IS NOT NULL;

CREATE TABLE T_ContactKey (
  ContactID      INTEGER PRIMARY KEY,
  SrcName        VARCHAR(50),
  NamePinyin     LONGTEXT
);

CREATE TABLE T_GoodsKey (
  GoodsID        INTEGER PRIMARY KEY,
  SrcName        VARCHAR(50),
  NamePinyin     LONGTEXT
);

-- Ranges of rows an import added whose keys are still to be made: the import writes down
-- its range in its own transaction and the keys are made right after its commit, in the
-- background, so that the clerk does not wait for them (SearchKeys::catchUp). The duplicate
-- checks and every opening make what is still owed first.
CREATE TABLE T_KeyOwed (
  OwedID         INTEGER PRIMARY KEY AUTOINCREMENT,
  KeyTable       VARCHAR(20),
  FirstID        INTEGER,
  LastID         INTEGER
);

-- The recycle bin: what a deletion removed, kept whole so that it can be put back. Rows
-- holds every removed row of every table, as JSON ({"tables":[{"table":…,"columns":[…],
-- "rows":[[…],…]}]}); Title says what it was and what it took along.
CREATE TABLE T_Recycle (
  RecycleID      INTEGER PRIMARY KEY AUTOINCREMENT,
  Kind           VARCHAR(20),
  Title          VARCHAR(255),
  Rows           LONGTEXT,
  F_User         VARCHAR(50),
  DeletedAt      VARCHAR(20)
);

CREATE INDEX idx_T_Recycle_DeletedAt ON T_Recycle (DeletedAt);

-- The change history of customers and contacts: one row per field changed, written in the
-- transaction of the change. ContactID is empty for a change of the customer itself.
CREATE TABLE T_History (
  HistoryID      INTEGER PRIMARY KEY AUTOINCREMENT,
  CustCode       VARCHAR(20),
  ContactID      INTEGER,
  FieldName      VARCHAR(50),
  OldValue       LONGTEXT,
  NewValue       LONGTEXT,
  F_User         VARCHAR(50),
  ChangedAt      VARCHAR(20)
);

CREATE INDEX idx_T_History_CustCode ON T_History (CustCode);
