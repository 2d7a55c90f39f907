// The network.ini settings that point the client at the stand-in.

#include "SandboxTest.h"

#include "support/TestRoot.h"

#include <QDir>
#include <QFileInfo>

#include <string>
#include <vector>

class NetworkIni : public SandboxTest {};

TEST_F(NetworkIni, NetworkIniPointsEveryAddressHere) {
    const std::string text = Sandbox().NetworkIniText();
    const std::string base = Sandbox().BaseUrl();
    for (const std::string& line : std::vector<std::string>{
             "NetworkType=2", "ServerUrl=" + base + "/openapi/rest?", "ZOPGetSessionIdUrl=" + base + "/container?",
             "LoginSysInfo=" + base + "/member/getSysInfo.do?", "ServerUrlForHttp=" + base + "/member/login.htm",
             "TwiceVerificationUrl=" + base + "/member/safe/client_validate.htm"})
        EXPECT_NE(text.find(line + "\r\n"), std::string::npos) << line;
    EXPECT_EQ(text.find("zanvel.example"), std::string::npos);
}

TEST_F(NetworkIni, TheStandInAsksForNoPacingOfGoodsOperations) {
    const std::string text = Sandbox().NetworkIniText();
    const size_t section = text.find("[AuctionWSServer]\r\n");
    ASSERT_NE(section, std::string::npos) << text;
    // Cuts the section out up to the next header, so that a key of the same name elsewhere cannot
    // satisfy the check. For the last section find gives npos, and substr then stops at the end of
    // the text.
    const std::string block = text.substr(section, text.find("\r\n[", section + 1) - section);
    for (const char* line :
         {"DownloadMinDelay=0\r\n", "UploadMinDelay=0\r\n", "UpdateDataMinDelay=0\r\n", "PublishCallDelay=0\r\n"})
        EXPECT_NE(block.find(line), std::string::npos) << line << block;
}

TEST_F(NetworkIni, UpdatesAnExistingNetworkIniAndKeepsItsOtherKeys) {
    const QString path = test::NewTempFolder() + "/Configurations/network.ini";
    QDir().mkpath(QFileInfo(path).absolutePath());
    test::WriteBytes(
        path,
        QByteArray("[ZOPServer]\r\nZOPTimeGet=zanvel.time.get\r\nServerUrl=https://gw.zanvel.example/openapi/rest?\r\n"
                   "\r\n[HttpOption]\r\nRecvTimeout=1000\r\n"));
    // The path is a start argument, so this test needs a process of its own beside the shared one.
    test::SandboxProcess sandbox;
    ASSERT_TRUE(sandbox.Start(QString(), {QStringLiteral("--network-ini"), path})) << sandbox.Error().toStdString();
    const std::string text = test::ReadBytes(path).toStdString();
    EXPECT_NE(text.find("ZOPTimeGet=zanvel.time.get\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("RecvTimeout=1000\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ServerUrl=" + sandbox.BaseUrl() + "/openapi/rest?\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("gw.zanvel.example"), std::string::npos) << text;
    // The file had no such key. Standing before [HttpOption] shows that it was put into
    // [ZOPServer] and not appended at the end.
    EXPECT_LT(text.find("ZOPGetSessionIdUrl="), text.find("[HttpOption]")) << "missing keys join their section";
    sandbox.Stop();
    EXPECT_FALSE(sandbox.IsRunning());
}
