// Starting zvsandbox on a data file it cannot use: it refuses to start and says why.

#include "SandboxTest.h"

#include "support/TestRoot.h"

// Writes small data files with one defect each, starts a separate sandbox process on each and
// expects the start to fail with an error that names the defect.
class DataLoader : public SandboxTest {};

TEST_F(DataLoader, RefusesADataFileItCannotUse) {
    const QString folder = test::NewTempFolder();
    struct Case {
        const char* name;
        const char* text;
        const char* why;
    };
    // In the duplicate case the nicks "a" and "A" differ only in case and the user ids are 1 and
    // 2, so it is the nick, compared without regard to case, that clashes.
    for (const Case& c :
         {Case{"NotJson", "{members:", "not a JSON document"},
          Case{"NoMembers", R"({"catalog":{}})", "\"members\" is missing"},
          Case{"ShortHash", R"({"members":[{"nick":"a","password_hash":"abc","user":{"user_id":1}}]})",
               "32 lower-case hexadecimal digits"},
          Case{"TwiceTheSameMember",
               R"({"members":[{"nick":"a","password_hash":"00000000000000000000000000000000","user":{"user_id":1}},
                                              {"nick":"A","password_hash":"00000000000000000000000000000000","user":{"user_id":2}}]})",
               "is there twice"},
          Case{"PictureOutsideItsFolder",
               R"({"members":[{"nick":"a","password_hash":"00000000000000000000000000000000","user":{"user_id":1},
                                   "shop":{"pictures":[{"picture_id":1,"path":"i1/1/1.png","file":"../secret.png"}]}}]})",
               "below the data file's folder"}}) {
        const QString path = folder + "/" + c.name + ".json";
        test::WriteBytes(path, QByteArray(c.text));
        // A new process for each case, so the error read after the failed start belongs to this
        // file alone.
        test::SandboxProcess sandbox;
        EXPECT_FALSE(sandbox.Start(path)) << c.name;
        // Only the telling phrase is looked for; the rest of the message may change freely.
        EXPECT_TRUE(sandbox.Error().contains(QString::fromUtf8(c.why)))
            << c.name << ": " << sandbox.Error().toStdString();
    }
}
