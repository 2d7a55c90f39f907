/*
 * Checks the catalogue of error texts in both directions: the built-in texts are saved to an ini
 * file and counted there, and an ini file with a single text is laid over the built-in ones. A
 * text from the file wins; the others stay as built in.
 */
#include "common/ErrorMsgs.h"

#include "common/AppPathes.h"
#include "common/TextFile.h"
#include "support/TestRoot.h"

#include <gtest/gtest.h>

TEST(CErrorMsgs, BuiltInCatalogueIsSavedWithEveryKey) {
    const QString path = test::NewTempFolder() + QStringLiteral("ErrorMsg.ini");
    ASSERT_TRUE(CAutoLoadConfigIni<CErrorMsgs>::instance().SaveToFile(path));
    CTextFile file;
    ASSERT_TRUE(file.Read(path));
    CIniNode doc(file.GetText());
    int keys = 0;
    QStringList sections;
    // The empty name stands for the first section, and likewise for the first key below; both
    // walks end on null.
    for (CIniSection* s = doc.FindSection(QString()); s; s = doc.NextSection(s)) {
        sections << CIniNode::GetSectionName(s);
        for (CIniKey* k = CIniNode::FindKey(s, QString()); k; k = CIniNode::NextKey(k))
            ++keys;
    }
    // The count covers all sections together, so a message added to or removed from the catalogue
    // changes it.
    EXPECT_EQ(keys, 78);
    EXPECT_EQ(sections,
              (QStringList{QStringLiteral("Database"), QStringLiteral("Disk"), QStringLiteral("HttpController"),
                           QStringLiteral("Internet"), QStringLiteral("Memory"), QStringLiteral("Thread"),
                           QStringLiteral("WebService")}));
    EXPECT_EQ(CIniNode::GetValue(
                  CIniNode::FindKey(doc.FindSection(QStringLiteral("Database")), QStringLiteral("DatasetReseting"))),
              QStringLiteral("Dateset reseting failed. sqlite errcode: %d."));
}

TEST(CErrorMsgs, FileReplacesOnlyTheTextsItCarries) {
    CAppPathes::instance().MakeSureAppFolders();
    // The folders and the file must exist before GetErrorMsgs() is asked for the texts checked
    // below.
    ASSERT_TRUE(WriteTextFile(GetErrorMsgsIniPath(),
                              QString::fromUtf8("[Database]\nOpenDBFile=无法打开数据库 '%s'，错误码 %d。\n"),
                              TextEncodingUtf16LE));
    const auto messages = GetErrorMsgs();
    EXPECT_EQ(messages->Database.OpenDBFile, QString::fromUtf8("无法打开数据库 '%s'，错误码 %d。"));
    EXPECT_EQ(messages->Disk.MakeSureDirectory, CErrorMsgs::BuiltIn().Disk.MakeSureDirectory);
    EXPECT_EQ(messages->HttpController.GetLoginTimeStampError, QString::fromUtf8("获取登陆时间戳失败"));
}
