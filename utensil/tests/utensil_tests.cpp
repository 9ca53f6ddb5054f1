/*
 * Checks the settings reset, the path helpers, the folder dialog and the message prompt with
 * Google Test. The settings tests share a fixture that redirects QSettings before anything is
 * written. Dialogs are tested in two ways: with a chooser or handler that answers in their place,
 * or for real, where a timer started before the blocking call reads the open dialog and presses
 * its buttons. Choosers and handlers are set through static calls and capture locals of the test,
 * so each test that installs one clears it at its end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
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
        // Affects only QSettings objects made afterwards, so it has to run before the first
        // open().
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    }
    QSettings open() const
    {
        // QSettings cannot be copied; the returned temporary is built directly in the caller's
        // variable, so this must stay a single return expression.
        return QSettings(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdWString(company),
                         "Prog");
    }
    // Google Test makes a new fixture for each test, so each one starts with an empty folder,
    // which is removed with its contents afterwards.
    QTemporaryDir dir;
    std::wstring company = Utensil::SettingsCompany();
};

TEST_F(SettingsTest, ResetRemovesLayoutAndKeyWhenNothingElseIsLeft)
{
    QString file;
    {
        // The scope ends this object before the reset, so that it has no pending writes left when
        // the file is checked.
        QSettings s = open();
        s.setValue("Settings/ApplicationLook", 216);
        s.setValue("Workspace/MainFrame/Left", 10);
        s.setValue("Workspace/Pane-1/Visible", true);
        // A value directly in Workspace, beside the nested ones above: the reset has to clear both
        // depths.
        s.setValue("Workspace/Top", 1);
        s.sync();
        file = s.fileName();
    }
    // Without this the last check would also pass if the file had never been written.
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
        // Lies outside Settings and Workspace, so the reset must leave it, and with it the file.
        s.setValue("Recent File List/File1", "x");
    }
    EXPECT_TRUE(Utensil::ResetRegistry(company, L"Prog"));
    QSettings s = open();
    EXPECT_FALSE(s.contains("Settings/A"));
    EXPECT_FALSE(s.contains("Workspace/B/C"));
    EXPECT_TRUE(s.childGroups().contains("Recent File List"));
    // Looks for the whole group, which would still be listed if a key at any depth had survived.
    EXPECT_FALSE(s.childGroups().contains("Workspace"));
    EXPECT_TRUE(QFileInfo::exists(s.fileName()));
}

TEST_F(SettingsTest, ResetOfMissingKeyIsQuiet)
{
    // Nothing to remove counts as success; only the empty program name below is refused.
    EXPECT_TRUE(Utensil::ResetRegistry(company, L"NeverWritten"));
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdWString(company),
                "NeverWritten");
    EXPECT_FALSE(QFileInfo::exists(s.fileName()));
    EXPECT_FALSE(Utensil::ResetRegistry(company, L""));
}

TEST(Paths, JoinAndNormalize)
{
    // Backslashes become slashes and exactly one separator joins the parts: "/a/b/" and
    // "\point.csv" give "/a/b/point.csv". An empty part adds no separator, so "/a" with "" stays
    // "/a".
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
    // Opening for writing creates the file; it stays empty, as only its existence matters.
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
        // What the chooser returns; an empty string stands for a cancel.
        std::wstring answer;
        int result;
    } cases[] = {
        {"existing folder", dir.path().toStdWString(), 1},
        {"cancel", L"", 2},
        {"no such folder", dir.path().toStdWString() + L"/missing", 2},
    };
    for (const Case& c : cases) {
        // Set anew for each case, because the lambda refers to the current c.
        CFolderDialog::SetChooser([&](const std::wstring& prompt, const std::wstring&) {
            seenPrompt = prompt;
            return c.answer;
        });
        CFolderDialog dlg(L"", CFolderDialog::BIF_RETURNONLYFSDIRS, nullptr);
        dlg.SetTitle(L"Velkoraデータのフォルダを選択してください\n");
        EXPECT_EQ(dlg.DoModal(), c.result) << c.name;
        EXPECT_EQ(seenPrompt, L"Velkoraデータのフォルダを選択してください\n") << c.name;
        // A missing folder ends like a cancel: result 2, and the path the chooser gave is not
        // kept.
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
        // Copied, because the fields are checked after the call has returned.
        seen = r;
        return UTENSIL_IDNO;
    });
    EXPECT_EQ(UtensilPrompt::MessageBox(nullptr, L"本文", L"確認", UTENSIL_MB_YESNO), UTENSIL_IDNO);
    EXPECT_EQ(seen.text, L"本文");
    EXPECT_EQ(seen.caption, L"確認");
    EXPECT_EQ(seen.buttons, UTENSIL_MB_YESNO);
    // An empty function removes the handler, so later tests reach the real message box.
    UtensilPrompt::SetHandler({});
    EXPECT_FALSE(UtensilPrompt::HasHandler());
}

// The real dialogs: Japanese buttons, the prompt inside, a title of one line.
TEST(Prompt, MessageBoxSpeaksJapanese)
{
    struct Case
    {
        int buttons;
        QStringList texts;
        QString press;
        int result;
    } cases[] = {
        {UTENSIL_MB_YESNO, {"いいえ", "はい"}, "はい", UTENSIL_IDYES},
        {UTENSIL_MB_YESNO, {"いいえ", "はい"}, "いいえ", UTENSIL_IDNO},
        {UTENSIL_MB_OK, {"OK"}, "OK", UTENSIL_IDOK},
    };
    for (const Case& c : cases) {
        QStringList texts;
        QString title, body;
        // MessageBox blocks until the box closes, so the timer is started first and fires inside
        // the box's own event loop.
        QTimer::singleShot(100, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            title = box->windowTitle();
            body = box->text();
            QAbstractButton* press = nullptr;
            for (QAbstractButton* b : box->buttons()) {
                texts << b->text();
                if (b->text() == c.press)
                    press = b;
            }
            // With no matching button the box is rejected, so that a wrong label fails the checks
            // below instead of blocking the run.
            if (press)
                press->click();
            else
                box->reject();
        });
        const int result = UtensilPrompt::MessageBox(nullptr, L"現在のデータを破棄して\n読み込みますか？\n",
                                                     L"確認\n", c.buttons);
        // Button order depends on the platform's style, so both lists are sorted before they are
        // compared.
        texts.sort();
        QStringList want = c.texts;
        want.sort();
        EXPECT_EQ(texts, want) << c.press.toStdString();
        EXPECT_EQ(result, c.result) << c.press.toStdString();
        EXPECT_EQ(title, QStringLiteral("確認")) << "no line break in a title";
        EXPECT_EQ(body, QStringLiteral("現在のデータを破棄して\n読み込みますか？\n"));
    }
}

TEST(FolderDialog, TheRealDialogShowsThePromptAndJapaneseButtons)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath("map"));
    const QString map = QDir(dir.path()).filePath("map");
    // Cancel first, then OK, each with a new dialog on the same folder.
    for (bool accept : {false, true}) {
        QString title, prompt;
        QStringList buttons;
        QString startedIn;
        QTimer::singleShot(200, [&] {
            QWidget* outer = QApplication::activeModalWidget();
            if (!outer)
                return;
            title = outer->windowTitle();
            if (auto* label = outer->findChild<QLabel*>(QStringLiteral("folderPrompt")))
                prompt = label->text();
            // The file dialog is searched for as a child of the modal window, which also holds the
            // prompt label.
            auto* files = outer->findChild<QFileDialog*>();
            if (!files) {
                outer->close();
                return;
            }
            startedIn = files->directory().absolutePath();
            // Hidden buttons are left out, since the user could neither read nor press them.
            for (QPushButton* b : files->findChildren<QPushButton*>())
                if (b->isVisible())
                    buttons << b->text();
            // As the user does: the dialog's own buttons.
            for (QPushButton* b : files->findChildren<QPushButton*>())
                if (b->isVisible() &&
                    b->text() == (accept ? QStringLiteral("OK") : QStringLiteral("キャンセル"))) {
                    b->click();
                    return;
                }
            // Reached only when the wanted button is missing; it ends DoModal so that the test can
            // go on and fail.
            files->reject();
        });
        CFolderDialog dlg(map.toStdWString(), CFolderDialog::BIF_RETURNONLYFSDIRS, nullptr);
        dlg.SetTitle(L"Velkoraデータのフォルダを選択してください\nVelkoraFormat version 1.10");
        const int result = dlg.DoModal();
        // Only the first line of the two-line text becomes the window title; the label keeps both.
        EXPECT_EQ(title, QStringLiteral("Velkoraデータのフォルダを選択してください"));
        EXPECT_EQ(prompt,
                  QStringLiteral("Velkoraデータのフォルダを選択してください\nVelkoraFormat version 1.10"));
        EXPECT_TRUE(buttons.contains(QStringLiteral("OK"))) << buttons.join(",").toStdString();
        EXPECT_TRUE(buttons.contains(QStringLiteral("キャンセル"))) << buttons.join(",").toStdString();
        EXPECT_EQ(startedIn, QDir::cleanPath(map)) << "starts in the initial folder";
        EXPECT_EQ(result, accept ? 1 : 2);
        if (accept) {
            EXPECT_EQ(QString::fromStdWString(dlg.GetFolderPath()), QDir::cleanPath(map));
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The platform plugin is chosen when QApplication is constructed, so this must come before it.
    // Without a display the dialogs then run offscreen.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setApplicationName("utensil_tests");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
