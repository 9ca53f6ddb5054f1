#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include "Utensil.h"

namespace {

// Settings go to a temporary folder so that no test touches the user's own.
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    }
    QSettings open() const
    {
        return QSettings(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdWString(company),
                         "Prog");
    }
    QTemporaryDir dir;
    std::wstring company = Utensil::SettingsCompany();
};

TEST_F(SettingsTest, ResetRemovesLayoutAndKeyWhenNothingElseIsLeft)
{
    QString file;
    {
        QSettings s = open();
        s.setValue("Settings/ApplicationLook", 216);
        s.setValue("Workspace/MainFrame/Left", 10);
        s.setValue("Workspace/Pane-1/Visible", true);
        s.setValue("Workspace/Top", 1);
        s.sync();
        file = s.fileName();
    }
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(Utensil::ResetRegistry(company, L"Prog"));
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(SettingsTest, ResetKeepsOtherKeysAndTheProgramKey)
{
    {
        QSettings s = open();
        s.setValue("Settings/A", 1);
        s.setValue("Workspace/B/C", 2);
        s.setValue("Recent File List/File1", "x");
    }
    EXPECT_TRUE(Utensil::ResetRegistry(company, L"Prog"));
    QSettings s = open();
    EXPECT_FALSE(s.contains("Settings/A"));
    EXPECT_FALSE(s.contains("Workspace/B/C"));
    EXPECT_TRUE(s.childGroups().contains("Recent File List"));
    EXPECT_FALSE(s.childGroups().contains("Workspace"));
    EXPECT_TRUE(QFileInfo::exists(s.fileName()));
}

TEST_F(SettingsTest, ResetOfMissingKeyIsQuiet)
{
    EXPECT_TRUE(Utensil::ResetRegistry(company, L"NeverWritten"));
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdWString(company),
                "NeverWritten");
    EXPECT_FALSE(QFileInfo::exists(s.fileName()));
    EXPECT_FALSE(Utensil::ResetRegistry(company, L""));
}

TEST(Paths, JoinAndNormalize)
{
    struct Case
    {
        const wchar_t* folder;
        const wchar_t* name;
        const wchar_t* joined;
    } cases[] = {
        {L"/a/b", L"point.csv", L"/a/b/point.csv"},
        {L"/a/b/", L"\\point.csv", L"/a/b/point.csv"},
        {L"C:\\map\\town", L"\\道路縁.csv", L"C:/map/town/道路縁.csv"},
        {L"", L"x.csv", L"x.csv"},
        {L"/a", L"", L"/a"},
        {L"/", L"x", L"/x"},
        {L"rel", L"sub\\x.csv", L"rel/sub/x.csv"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utensil::JoinPath(c.folder, c.name), c.joined)
            << "folder '" << QString::fromWCharArray(c.folder).toStdString() << "' name '"
            << QString::fromWCharArray(c.name).toStdString() << "'";
}

TEST(Paths, ExistenceTests)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::wstring folder = dir.path().toStdWString();
    QFile f(dir.filePath("point.csv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(Utensil::ExistsFolder(folder));
    EXPECT_FALSE(Utensil::ExistsFile(folder));
    EXPECT_TRUE(Utensil::ExistsFile(Utensil::JoinPath(folder, L"\\point.csv")));
    EXPECT_FALSE(Utensil::ExistsFile(Utensil::JoinPath(folder, L"line.csv")));
    EXPECT_FALSE(Utensil::ExistsFile(L""));
    EXPECT_FALSE(Utensil::ExistsFolder(L""));
}

TEST(FolderDialog, OkOnlyForAnExistingFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::wstring seenPrompt;
    struct Case
    {
        const char* name;
        std::wstring answer;
        int result;
    } cases[] = {
        {"existing folder", dir.path().toStdWString(), 1},
        {"cancel", L"", 2},
        {"no such folder", dir.path().toStdWString() + L"/missing", 2},
    };
    for (const Case& c : cases) {
        CFolderDialog::SetChooser([&](const std::wstring& prompt, const std::wstring&) {
            seenPrompt = prompt;
            return c.answer;
        });
        CFolderDialog dlg(L"", CFolderDialog::BIF_RETURNONLYFSDIRS, nullptr);
        dlg.SetTitle(L"Velkoraデータのフォルダを選択してください\n");
        EXPECT_EQ(dlg.DoModal(), c.result) << c.name;
        EXPECT_EQ(seenPrompt, L"Velkoraデータのフォルダを選択してください\n") << c.name;
        if (c.result == 1)
            EXPECT_EQ(QString::fromStdWString(dlg.GetFolderPath()), QDir::cleanPath(dir.path())) << c.name;
        else
            EXPECT_TRUE(dlg.GetFolderPath().empty()) << c.name;
    }
    CFolderDialog::SetChooser({});
}

TEST(Prompt, HandlerAnswersAndSeesTheRequest)
{
    UtensilPromptRequest seen;
    UtensilPrompt::SetHandler([&](const UtensilPromptRequest& r) {
        seen = r;
        return UTENSIL_IDNO;
    });
    EXPECT_EQ(UtensilPrompt::MessageBox(nullptr, L"本文", L"確認", UTENSIL_MB_YESNO), UTENSIL_IDNO);
    EXPECT_EQ(seen.text, L"本文");
    EXPECT_EQ(seen.caption, L"確認");
    EXPECT_EQ(seen.buttons, UTENSIL_MB_YESNO);
    UtensilPrompt::SetHandler({});
    EXPECT_FALSE(UtensilPrompt::HasHandler());
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setApplicationName("utensil_tests");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
