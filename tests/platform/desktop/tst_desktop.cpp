// The display check and the report of an error that no handler caught.

#include "platform/desktop/application.h"
#include "platform/desktop/display.h"
#include "platform/files/error.h"
#include "platform/windowing/msgboxrecorder.h"

#include <QTimer>
#include <QtTest>

#include <map>
#include <optional>
#include <stdexcept>

namespace {

// Sets environment variables for one test and puts them back afterwards.
class Environment {
public:
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
    Environment() = default;

    // `value` nullptr unsets the variable.
    void Set(const char* name, const QByteArray* value)
    {
        if (!saved_.count(name))
            saved_[name] =
                qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
        if (value != nullptr)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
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
    std::map<std::string, std::optional<QByteArray>> saved_;
};

} // namespace

class TestDesktop : public QObject {
    Q_OBJECT

private slots:
    void displayReachable_data();
    void displayReachable();
    void unhandledErrorIsReportedAndEndsTheProgram_data();
    void unhandledErrorIsReportedAndEndsTheProgram();
};

void TestDesktop::displayReachable_data()
{
    QTest::addColumn<QByteArrayList>("settings"); // NAME=value, or NAME alone to unset
    QTest::addColumn<bool>("reachable");

    const QByteArrayList none{"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"};
    QTest::newRow("nothing set") << none << false;
    QTest::newRow("empty DISPLAY") << (none + QByteArrayList{"DISPLAY="}) << false;
    QTest::newRow("an X display nobody serves")
        << (none + QByteArrayList{"DISPLAY=:31999"}) << false;
    QTest::newRow("a Wayland display")
        << (none + QByteArrayList{"WAYLAND_DISPLAY=wayland-0"}) << true;
    QTest::newRow("a Qt platform chosen")
        << (none + QByteArrayList{"QT_QPA_PLATFORM=offscreen", "DISPLAY=:31999"}) << true;
}

void TestDesktop::displayReachable()
{
#if defined(_WIN32) || defined(__APPLE__)
    QSKIP("there is always a display here");
#else
    QFETCH(QByteArrayList, settings);
    QFETCH(bool, reachable);

    Environment environment;
    for (const QByteArray& setting : settings) {
        const qsizetype equals = setting.indexOf('=');
        if (equals < 0) {
            environment.Set(setting.constData(), nullptr);
        } else {
            const QByteArray value = setting.mid(equals + 1);
            environment.Set(setting.left(equals).constData(), &value);
        }
    }
    QCOMPARE(platform::DisplayReachable(), reachable);
    QVERIFY(QString::fromStdString(platform::NoDisplayMessage()).contains(u"Anzeige"));
    QVERIFY(platform::NoDisplayMessage().find('\n') == std::string::npos);
#endif
}

void TestDesktop::unhandledErrorIsReportedAndEndsTheProgram_data()
{
    QTest::addColumn<int>("number"); // 0: not a platform error
    QTest::addColumn<QString>("message");

    QTest::newRow("file not found")
        << int(platform::errFileNotFound) << "Laufzeitfehler '53':\n\nDatei nicht gefunden";
    QTest::newRow("any other exception") << 0 << "Laufzeitfehler:\n\nkaputt";
}

void TestDesktop::unhandledErrorIsReportedAndEndsTheProgram()
{
    QFETCH(int, number);
    QFETCH(QString, message);
    if (number != 0)
        message = message.replace(QStringLiteral("Datei nicht gefunden"),
                                  QString::fromStdString(platform::ErrorText(number)));

    platform::MsgBoxRecorder boxes;
    bool after = false;
    QTimer::singleShot(0, this, [number] {
        if (number != 0)
            platform::Raise(number);
        throw std::runtime_error("kaputt");
    });
    // Never runs: the program ends with the error.
    QTimer::singleShot(200, this, [&after] {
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
    platform::Application app(argc, argv);
    TestDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop.moc"
