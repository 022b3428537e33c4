// The display check and the report of an error that no handler caught.

#include "msgboxrecorder.h"
#include "platform/desktop/application.h"
#include "platform/desktop/display.h"
#include "platform/desktop/display_os.h"
#include "platform/files/error.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#ifndef _WIN32
#include "fakecompositor.h"
#endif

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>

namespace {

// Sets environment variables for one test and puts them back afterwards.
class Environment {
public:
    // A copy would hold the same saved values and put them back a second time when it dies, over
    // whatever had been set in between.
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
    Environment() = default;

    // `value` nullptr unsets the variable.
    void Set(const char* name, const QByteArray* value)
    {
        // Only the first Set of a name saves its value. theEnvironmentIsReadAsItIs sets
        // QT_QPA_PLATFORM to "offscreen" and then to "nirgends"; saving again on the second call
        // would put back "offscreen" instead of the value from before the test.
        if (!saved_.count(name))
            saved_[name] =
                qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
        if (value != nullptr)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    // Runs also when a failed QVERIFY or QCOMPARE returns early from the test, so the tests after
    // it in the same process still find the old environment.
    ~Environment()
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                qputenv(name.c_str(), *value);
            else
                qunsetenv(name.c_str());
        }
    }

private:
    // nullopt means that the variable was not set at all. The destructor then unsets it instead of
    // leaving it behind with an empty value.
    std::map<std::string, std::optional<QByteArray>> saved_;
};

#if !defined(_WIN32) && !defined(__APPLE__)
// A plugin check that knows just `plugins`, in the letter case given.
std::function<bool(std::string_view)> PluginsOf(const QStringList& plugins,
                                                Qt::CaseSensitivity letterCase)
{
    // Holds its own copy of the list, so the check may outlive the argument. A string_view need
    // not end in a null character, hence the explicit length.
    return [plugins, letterCase](std::string_view name) {
        return plugins.contains(QString::fromUtf8(name.data(), qsizetype(name.size())), letterCase);
    };
}
#endif

} // namespace

class TestDesktop : public QObject {
    Q_OBJECT

private slots:
    void displayReachable_data();
    void displayReachable();
    void theEnvironmentIsReadAsItIs();
    void platformPlugins();
    void reachablePlatforms_data();
    void reachablePlatforms();
    void choosePlatformKeepsTheUsersChoice();
    void unhandledErrorIsReportedAndEndsTheProgram_data();
    void unhandledErrorIsReportedAndEndsTheProgram();
};

// The check against settings of its own: RUN stands for a runtime folder of
// the test's own, which holds the sockets "wayland-live" (answers),
// "wayland-silent" (takes the connection, never answers) and "no-socket" (a
// plain file); "wayland-0" answers there only where the row says.
void TestDesktop::displayReachable_data()
{
    QTest::addColumn<QString>("platforms");
    QTest::addColumn<QString>("x11");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<QString>("runtime");
    QTest::addColumn<bool>("defaultSocket"); // RUN/wayland-0 answers
    QTest::addColumn<QStringList>("plugins");
    QTest::addColumn<bool>("reachable");

    const QStringList all{"xcb", "wayland", "offscreen"};
    const QStringList noWayland{"xcb", "offscreen"};
    // The values are streamed in the order of the columns above, which QTest insists on. Empty
    // text stands for a variable that is not set.
    const auto row = [](const char* name, const char* platforms, const char* x11,
                        const char* wayland, const char* runtime, bool defaultSocket,
                        const QStringList& plugins, bool reachable) {
        QTest::newRow(name) << platforms << x11 << wayland << runtime << defaultSocket << plugins
                            << reachable;
    };
    // RUN is given here, but without a wayland-0 in it, so the default socket name finds nothing
    // either. The row where wayland-0 answers differs from this one in that socket alone.
    row("neither variable", "", "", "", "RUN", false, all, false);
    // Counts on no X server running under this display number on the test machine.
    row("a dead DISPLAY", "", ":31999", "", "RUN", false, all, false);
    row("a DISPLAY that names no display", "", "nirgends", "", "RUN", false, all, false);
    row("a dead WAYLAND_DISPLAY without DISPLAY", "", "", "wayland-tot", "RUN", false, all, false);
    row("WAYLAND_DISPLAY a file, no socket", "", "", "no-socket", "RUN", false, all, false);
    // The compositor is listening, but a bare socket name cannot be found without the runtime
    // folder. The full path further down needs no such folder and so is reachable with the same
    // empty runtime.
    row("WAYLAND_DISPLAY without a runtime folder", "", "", "wayland-live", "", false, all, false);
    row("a compositor that does not answer", "", "", "wayland-silent", "RUN", false, all, false);
    // The compositor answers in this row and the next; the missing plugin alone makes the result
    // false.
    row("WAYLAND_DISPLAY with no wayland plugin", "", "", "wayland-live", "RUN", false, noWayland,
        false);
    row("WAYLAND_DISPLAY and a dead DISPLAY with no wayland plugin", "", ":31999", "wayland-live",
        "RUN", false, noWayland, false);
    row("WAYLAND_DISPLAY answers", "", "", "wayland-live", "RUN", false, all, true);
    row("WAYLAND_DISPLAY as a full path", "", "", "RUN/wayland-live", "", false, all, true);
    row("a dead DISPLAY, WAYLAND_DISPLAY answers", "", ":31999", "wayland-live", "RUN", false, all,
        true);
    row("no WAYLAND_DISPLAY, wayland-0 answers", "", "", "", "RUN", true, all, true);
    // A platform that the user left out does not count, even though its compositor answers and its
    // plugin is there.
    row("the user chose xcb alone", "xcb", "", "wayland-live", "RUN", false, all, false);
    // What follows the colon is options and takes no part in the plugin's name: "wayland:nothing"
    // is looked up as "wayland".
    row("the user chose wayland with options", "wayland:nothing", "", "wayland-live", "RUN", false,
        all, true);
    // offscreen needs no server, so the dead DISPLAY does not matter.
    row("the user chose offscreen", "offscreen", ":31999", "", "RUN", false, all, true);
    row("the user chose a platform with no plugin", "nirgends", "", "wayland-live", "RUN", false,
        all, false);
    // The choice is a list separated by semicolons. "nirgends" has no plugin and is passed over,
    // and offscreen then decides.
    row("the user's second choice", "nirgends;offscreen", "", "", "RUN", false, all, true);
}

void TestDesktop::displayReachable()
{
#if defined(_WIN32) || defined(__APPLE__)
    QSKIP("there is always a display here");
#else
    QFETCH(QString, platforms);
    QFETCH(QString, x11);
    QFETCH(QString, wayland);
    QFETCH(QString, runtime);
    QFETCH(bool, defaultSocket);
    QFETCH(QStringList, plugins);
    QFETCH(bool, reachable);

    // Declared before the compositors, so the folder is removed only after they are destroyed.
    QTemporaryDir run;
    QVERIFY(run.isValid());
    using testdisplay::FakeCompositor;
    const FakeCompositor live((run.path() + "/wayland-live").toStdString(),
                              FakeCompositor::Mode::Answers);
    const FakeCompositor silent((run.path() + "/wayland-silent").toStdString(),
                                FakeCompositor::Mode::Silent);
    // Lives until the end of the function, not just of the if, so that wayland-0 still answers
    // while the check runs.
    std::optional<FakeCompositor> zero;
    if (defaultSocket)
        zero.emplace((run.path() + "/wayland-0").toStdString(), FakeCompositor::Mode::Answers);
    // If the silent compositor were not listening, its row would pass merely because nobody takes
    // the connection, and would no longer test a missing answer.
    QVERIFY(live.Listening() && silent.Listening());
    QFile file(run.path() + "/no-socket");
    QVERIFY(file.open(QIODevice::WriteOnly));

    // Turns "RUN/wayland-live" into the full path of that socket in the test's folder. Text
    // without RUN, empty text included, passes through unchanged.
    const auto text = [&run](const QString& value) {
        return QString(value).replace(QLatin1String("RUN"), run.path()).toStdString();
    };
    // The empty fourth value is the Wayland socket, so here the check has only the display names
    // and the runtime folder to go by.
    const platform::DisplaySettings settings{
        text(platforms), text(x11), text(wayland), {}, text(runtime)};
    // Letter case is ignored here as in HasPlatformPlugin, which platformPlugins expects to find
    // "OffScreen".
    QCOMPARE(platform::DisplayReachable(settings, PluginsOf(plugins, Qt::CaseInsensitive)),
             reachable);
#endif
}

void TestDesktop::theEnvironmentIsReadAsItIs()
{
    Environment environment;
    // Each variable gets a different value, so that two fields filled from each other's variable
    // would show in the comparisons.
    const QByteArray display(":7"), wayland("wayland-7"), socket("5"), runtime("/run/user/7"),
        platforms("offscreen");
    environment.Set("DISPLAY", &display);
    environment.Set("WAYLAND_DISPLAY", &wayland);
    environment.Set("WAYLAND_SOCKET", &socket);
    environment.Set("XDG_RUNTIME_DIR", &runtime);
    environment.Set("QT_QPA_PLATFORM", &platforms);
    const platform::DisplaySettings settings = platform::DisplaySettingsOfEnvironment();
#if defined(_WIN32) || defined(__APPLE__)
    // QT_QPA_PLATFORM is set to "offscreen" at this point and must still not turn up in the
    // settings on these systems.
    QVERIFY(settings.platforms.empty());
#else
    QCOMPARE(settings.platforms, std::string("offscreen"));
    QCOMPARE(settings.x11Display, std::string(":7"));
    QCOMPARE(settings.waylandDisplay, std::string("wayland-7"));
    QCOMPARE(settings.waylandSocket, std::string("5"));
    QCOMPARE(settings.runtimeDir, std::string("/run/user/7"));
    // This very test runs offscreen: the check says so of its environment.
    QVERIFY(platform::DisplayReachable());
    const QByteArray none("nirgends");
    environment.Set("QT_QPA_PLATFORM", &none);
    QVERIFY(!platform::DisplayReachable());
#endif
    QVERIFY(QString::fromStdString(platform::NoDisplayMessage()).contains(u"Anzeige"));
    QVERIFY(platform::NoDisplayMessage().find('\n') == std::string::npos);
}

void TestDesktop::platformPlugins()
{
#if defined(_WIN32) || defined(__APPLE__)
    QSKIP("the plugins are looked for on Linux only");
#else
    // This test runs on the offscreen plugin, so Qt has it.
    QVERIFY(platform::HasPlatformPlugin(QGuiApplication::platformName().toStdString()));
    QVERIFY(platform::HasPlatformPlugin("OffScreen"));
    QVERIFY(!platform::HasPlatformPlugin("nirgends"));
    QVERIFY(!platform::HasPlatformPlugin(""));
    // A folder of QT_QPA_PLATFORM_PLUGIN_PATH that holds no plugins adds none.
    QTemporaryDir empty;
    Environment environment;
    const QByteArray path = QFile::encodeName(empty.path());
    environment.Set("QT_QPA_PLATFORM_PLUGIN_PATH", &path);
    // The extra folder must not take the place of the folders Qt already searches: offscreen is
    // still found with the variable set.
    QVERIFY(platform::HasPlatformPlugin("offscreen"));
    QVERIFY(!platform::HasPlatformPlugin("nirgends"));
#endif
}

// What Qt is asked for where the user has chosen nothing: the default list
// from its first platform that can open windows on; none where no platform
// can (ChoosePlatform then asks for the whole list).
void TestDesktop::reachablePlatforms_data()
{
    QTest::addColumn<QString>("x11");
    QTest::addColumn<bool>("wayland"); // a compositor answers on WAYLAND_DISPLAY
    QTest::addColumn<QStringList>("plugins");
    QTest::addColumn<QString>("asked"); // null: none

    const QStringList all{"xcb", "wayland"};
    // The xcb plugin is present in this row and the next, yet xcb is not asked for: a plugin
    // without a display that answers is not enough.
    QTest::newRow("no display at all") << "" << false << all << QString();
    QTest::newRow("Wayland alone") << "" << true << all << "wayland";
    QTest::newRow("Wayland and a dead X display") << ":31999" << true << all << "wayland";
    QTest::newRow("Wayland without its plugin") << "" << true << QStringList{"xcb"} << QString();
}

void TestDesktop::reachablePlatforms()
{
#if defined(_WIN32) || defined(__APPLE__)
    QSKIP("Qt's own platform is the only one here");
#else
    QFETCH(QString, x11);
    QFETCH(bool, wayland);
    QFETCH(QStringList, plugins);
    QFETCH(QString, asked);

    QTemporaryDir run;
    // Listens in every row; the rows without Wayland just leave its name out of the settings. It
    // is not called wayland-0, because that name is tried when WAYLAND_DISPLAY is empty, and "no
    // display at all" would then find a compositor.
    const testdisplay::FakeCompositor live((run.path() + "/wayland-1").toStdString(),
                                           testdisplay::FakeCompositor::Mode::Answers);
    const platform::DisplaySettings settings{
        {}, x11.toStdString(), wayland ? "wayland-1" : "", {}, run.path().toStdString()};
    const std::optional<std::string> found =
        platform::os::ReachablePlatforms(settings, PluginsOf(plugins, Qt::CaseSensitive));
    QCOMPARE(found ? QString::fromStdString(*found) : QString(), asked);
#endif
}

void TestDesktop::choosePlatformKeepsTheUsersChoice()
{
#if defined(_WIN32) || defined(__APPLE__)
    QSKIP("Qt's own platform is the only one here");
#else
    // The application was created in main() and has its platform already, so these changes affect
    // only what ChoosePlatform reads and writes, not the running test.
    Environment environment;
    const QByteArray own("offscreen");
    environment.Set("QT_QPA_PLATFORM", &own);
    platform::ChoosePlatform();
    QCOMPARE(qgetenv("QT_QPA_PLATFORM"), own);

    // An empty runtime folder keeps a wayland-0 of the session the test runs in from answering.
    // With the display variables unset as well, no platform is reachable and the full list is
    // expected.
    QTemporaryDir run;
    const QByteArray runtime = QFile::encodeName(run.path());
    environment.Set("XDG_RUNTIME_DIR", &runtime);
    environment.Set("QT_QPA_PLATFORM", nullptr);
    environment.Set("DISPLAY", nullptr);
    environment.Set("WAYLAND_DISPLAY", nullptr);
    environment.Set("WAYLAND_SOCKET", nullptr);
    platform::ChoosePlatform();
    QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray(platform::kPlatforms.data()));
#endif
}

void TestDesktop::unhandledErrorIsReportedAndEndsTheProgram_data()
{
    QTest::addColumn<int>("number"); // 0: not a platform error
    QTest::addColumn<QString>("message");

    // The number stands in quotes in the heading only for platform errors; any other exception is
    // reported with its what() text and no number.
    QTest::newRow("file not found")
        << int(platform::errFileNotFound) << "Laufzeitfehler '53':\n\nDatei nicht gefunden";
    QTest::newRow("any other exception") << 0 << "Laufzeitfehler:\n\nkaputt";
}

void TestDesktop::unhandledErrorIsReportedAndEndsTheProgram()
{
    QFETCH(int, number);
    QFETCH(QString, message);
    // The row's German wording is only a placeholder for what ErrorText gives, so the test holds
    // whatever that text is. The heading with the number is compared literally.
    if (number != 0)
        message = message.replace(QStringLiteral("Datei nicht gefunden"),
                                  QString::fromStdString(platform::ErrorText(number)));

    platform::MsgBoxRecorder boxes;
    bool after = false;
    // Thrown from a timer so that the error arises inside the event loop. Raise must not return:
    // otherwise the throw below it would run and the box would say "kaputt" instead of the text
    // for the number.
    QTimer::singleShot(0, this, [number] {
        if (number != 0)
            platform::Raise(number);
        throw std::runtime_error("kaputt");
    });
    // Never runs: the program ends with the error.
    QTimer::singleShot(200, this, [&after] {
        // Should the error not end the loop, this does, with 0 instead of 1, so the test fails
        // rather than hangs.
        after = true;
        QCoreApplication::exit(0);
    });

    QCOMPARE(QCoreApplication::exec(), 1);
    QVERIFY(!after);
    QCOMPARE(boxes.Calls().size(), std::size_t{1});
    QCOMPARE(boxes.Calls()[0].text, message);
    QCOMPARE(boxes.Calls()[0].style, int(platform::StyleCritical));
    QCOMPARE(boxes.Calls()[0].title, QStringLiteral("Zeichenfluss"));
}

int main(int argc, char* argv[])
{
    // Must be this class and not a plain QGuiApplication, which does not turn an exception from a
    // slot into a message box and the exit code 1 that the last test expects.
    platform::Application app(argc, argv);
    TestDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop.moc"
