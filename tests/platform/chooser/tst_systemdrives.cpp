// The system's own drive table, with no table of the test's: real mounts of
// several kinds in a mount namespace of the test's own, so that nothing of
// them is seen outside and all of them go with the process. Each mount is
// offered or not by its place and type, in the order of its root, with its
// label where the system has one for its device; a drive that cannot be
// read is unreachable; and mounts that do not answer hold up nothing: no
// mount is asked anything until its own drive is. Root only, with loop
// devices, mkfs.ext4, /dev/fuse and bindfs; skipped otherwise.

#include "platform/chooser/drives.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QtTest>

#ifdef __linux__
#include "hungmount.h"

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace std::chrono_literals;
using testfiles::Bounded;
using testfiles::HungMount;

namespace {

// Set by main(): why the mounts cannot be made here, or empty.
std::string g_cannot;

// Below /media, on a tmpfs of the namespace's own.
const QString kTop = QStringLiteral("/media/zf-test");

enum class Kind {
    Ext4Labelled, // an ext4 image with the label STICK on a loop device
    Ext4,         // the same without a label
    Tmpfs,        // a pseudo file system
    Mirror,       // a FUSE mirror that answers
    Gone,         // a FUSE mirror whose process has died: fails at once
    Hung,         // a FUSE mirror whose process is stopped: waits for ever
};

struct MountCase {
    const char* name;
    Kind kind;
    QString point;
    bool offered;
    bool reachable; // asked only of offered drives that answer
};

// Unrelated mounts lie `outside` the places a user picks from.
std::vector<MountCase> Cases(const QString& outside)
{
    return {
        {"labelled ext4 stick", Kind::Ext4Labelled, kTop + "/STICK", true, true},
        {"ext4 disk without label", Kind::Ext4, kTop + "/daten", true, true},
        {"tmpfs", Kind::Tmpfs, kTop + "/ram", false, false},
        {"FUSE mirror", Kind::Mirror, kTop + "/spiegel", true, true},
        {"FUSE mirror whose server has gone", Kind::Gone, kTop + "/weg", true, false},
        {"FUSE mirror that does not answer", Kind::Hung, kTop + "/haengt", true, false},
        {"unrelated FUSE mirror that does not answer", Kind::Hung, outside + "/haengt", false,
         false},
        {"unrelated ext4 disk", Kind::Ext4, outside + "/disk", false, false},
    };
}

bool Shell(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Quoted(const QString& path)
{
    return "'" + path.toStdString() + "'";
}

// The loop device that the mount at `point` sits on, from the mount table.
QString DeviceAt(const QString& point)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const auto dash = fields.indexOf("-");
        if (fields.size() > 4 && dash > 0 && dash + 2 < fields.size() &&
            QFile::decodeName(fields[4]) == point)
            return QFile::decodeName(fields[dash + 2]);
    }
    return {};
}

} // namespace

class TstSystemDrives : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void eachMountIsOfferedByPlaceAndType_data();
    void eachMountIsOfferedByPlaceAndType();
    void theDrivesComeInTheOrderOfTheirRoots();
    void noMountIsAskedAnythingUntilItsDriveIs();
    void aChangeIsToldUntilTheDrivesAreRead();

private:
    QString Text(const MountCase& c) const;
    std::vector<MountCase> Cases() const { return ::Cases(images_.path() + "/unrelated"); }

    QTemporaryDir images_;
    QStringList mounted_; // besides the mirrors
    std::vector<std::unique_ptr<HungMount>> mirrors_;
    std::vector<HungMount*> hung_;
    std::map<QString, QString> labels_; // point -> the label the system knows
};

void TstSystemDrives::initTestCase()
{
    if (!g_cannot.empty())
        QSKIP(g_cannot.c_str());
    QVERIFY(images_.isValid());
    QVERIFY(Shell("mount -t tmpfs -o size=1m zf-test /media"));
    const QString source = images_.path() + QStringLiteral("/quelle");
    QDir().mkpath(source);

    int image = 0;
    for (const MountCase& c : Cases()) {
        QVERIFY(QDir().mkpath(c.point));
        std::string why;
        switch (c.kind) {
        case Kind::Ext4Labelled:
        case Kind::Ext4: {
            const QString file = images_.path() + QStringLiteral("/%1.img").arg(++image);
            const std::string label = c.kind == Kind::Ext4Labelled ? "-L STICK " : "";
            if (!Shell("truncate -s 8M " + Quoted(file)) ||
                !Shell("mkfs.ext4 -q -F " + label + Quoted(file)) ||
                !Shell("mount -o loop " + Quoted(file) + " " + Quoted(c.point)))
                QSKIP("cannot make and mount an ext4 image on a loop device");
            mounted_ << c.point;
            // The system shows a label only where udev has linked it.
            const QString link = QStringLiteral("/dev/disk/by-label/STICK");
            if (c.kind == Kind::Ext4Labelled &&
                QFileInfo(link).canonicalFilePath() ==
                    QFileInfo(DeviceAt(c.point)).canonicalFilePath())
                labels_[c.point] = QStringLiteral("STICK");
            break;
        }
        case Kind::Tmpfs:
            QVERIFY(Shell("mount -t tmpfs -o size=1m zf-ram " + Quoted(c.point)));
            mounted_ << c.point;
            break;
        case Kind::Mirror:
        case Kind::Gone:
        case Kind::Hung: {
            auto mirror = std::make_unique<HungMount>();
            if (!mirror->Mount(source.toStdString(), c.point.toStdString(), why))
                QSKIP(why.c_str());
            if (c.kind == Kind::Gone)
                mirror->Kill();
            if (c.kind == Kind::Hung)
                hung_.push_back(mirror.get());
            mirrors_.push_back(std::move(mirror));
            break;
        }
        }
    }
    for (HungMount* mirror : hung_)
        mirror->Stop();
}

void TstSystemDrives::cleanupTestCase()
{
    for (HungMount* mirror : hung_)
        mirror->Wake();
    mirrors_.clear();
    // Unmounted, so that the folder of the images can go; the loop devices
    // go with their mounts.
    for (const QString& point : mounted_)
        ::umount2(point.toLocal8Bit().constData(), MNT_DETACH);
}

QString TstSystemDrives::Text(const MountCase& c) const
{
    const auto label = labels_.find(c.point);
    return label == labels_.end() ? c.point : c.point + " [" + label->second + "]";
}

void TstSystemDrives::eachMountIsOfferedByPlaceAndType_data()
{
    QTest::addColumn<int>("row");
    const std::vector<MountCase> cases = Cases();
    for (std::size_t i = 0; i < cases.size(); ++i)
        QTest::newRow(cases[i].name) << int(i);
}

void TstSystemDrives::eachMountIsOfferedByPlaceAndType()
{
    QFETCH(int, row);
    const MountCase c = Cases()[std::size_t(row)];
    const auto wake = [this] {
        for (HungMount* mirror : hung_)
            mirror->Wake();
    };

    std::vector<platform::Drive> drives;
    const auto took = Bounded(5000ms, wake, [&] { drives = platform::Drives().List(); });
    QVERIFY2(took < 5000ms, "reading the drives waited for a mount");
    const auto found = std::find_if(drives.begin(), drives.end(),
                                    [&](const platform::Drive& d) { return d.root == c.point; });
    QCOMPARE(found != drives.end(), c.offered);
    if (!c.offered)
        return;
    QCOMPARE(found->text, Text(c));
    if (c.kind == Kind::Hung)
        return; // asking it would wait: that is the hung-mount test's business
    bool reachable = false;
    Bounded(5000ms, wake, [&] { reachable = platform::Drives().IsReachable(*found); });
    QCOMPARE(reachable, c.reachable);
}

void TstSystemDrives::theDrivesComeInTheOrderOfTheirRoots()
{
    QStringList expected{QStringLiteral("/")};
    QStringList offered;
    for (const MountCase& c : Cases()) {
        if (c.offered)
            offered << c.point;
    }
    offered.sort();
    for (const QString& point : offered) {
        for (const MountCase& c : Cases()) {
            if (c.point == point)
                expected << Text(c);
        }
    }
    QStringList shown;
    for (const platform::Drive& drive : platform::Drives().List()) {
        if (drive.root == QLatin1String("/") || drive.root.startsWith(kTop + "/"))
            shown << drive.text;
    }
    QCOMPARE(shown, expected);
}

// The list, the change mark and the reachability of every drive that
// answers, with two mounts stopped: each step is over at once.
void TstSystemDrives::noMountIsAskedAnythingUntilItsDriveIs()
{
    const auto wake = [this] {
        for (HungMount* mirror : hung_)
            mirror->Wake();
    };
    const auto took = Bounded(5000ms, wake, [&] {
        platform::ListDrives();
        platform::Drives().Changed();
        for (const platform::Drive& drive : platform::ReadDrivesAfresh()) {
            if (drive.root != kTop + "/haengt")
                platform::IsReachable(drive);
        }
        platform::DriveOf(kTop + "/STICK/ordner");
        platform::FindDrive(kTop + "/daten");
    });
    QVERIFY2(took < 5000ms, "a step waited for a mount that does not answer");
}

// A mount and an unmount each mark the table changed until the drives are
// read again. Other programs' mounts do not reach the namespace, so
// nothing else marks it meanwhile.
void TstSystemDrives::aChangeIsToldUntilTheDrivesAreRead()
{
    const platform::DriveTable& system = platform::Drives();
    platform::ListDrives();
    QVERIFY(!system.Changed());

    const QString point = kTop + QStringLiteral("/neu");
    QVERIFY(QDir().mkpath(point));
    QVERIFY(Shell("mount -t tmpfs -o size=1m zf-neu " + Quoted(point)));
    QVERIFY(system.Changed());
    QVERIFY(system.Changed()); // until the drives are read
    platform::ListDrives();
    QVERIFY(!system.Changed());

    QCOMPARE(::umount2(point.toLocal8Bit().constData(), 0), 0);
    QVERIFY(system.Changed());
    platform::ListDrives();
    QVERIFY(!system.Changed());
}

int main(int argc, char* argv[])
{
    // Before any thread exists: the whole process gets the namespace.
    if (::geteuid() != 0)
        g_cannot = "mounting needs root";
    else if (::unshare(CLONE_NEWNS) != 0)
        g_cannot = "no mount namespace of its own";
    else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        g_cannot = "the mounts cannot be made private";
    else if (!QFileInfo(QStringLiteral("/media")).isDir())
        g_cannot = "there is no /media to mount over";
    else if (!Shell("command -v mkfs.ext4") || !QFileInfo::exists("/dev/loop-control"))
        g_cannot = "no mkfs.ext4 or no loop devices";
    QCoreApplication app(argc, argv);
    TstSystemDrives test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_systemdrives.moc"
#endif
