#pragma once

// A drive table for tests of the file chooser: drives are folders of the test's own, and any of
// them can be made unreachable and reachable again. It counts how often it is
// read and tells of a change as the system's table does. Installs itself for
// its lifetime. With the drives and files the chooser's tests start from.

#include "platform/chooser/drives.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <vector>

namespace testdrives {

class TestDrives : public platform::DriveTable {
public:
    TestDrives() : previous_(platform::SetDriveTable(this)) {}
    ~TestDrives() override { platform::SetDriveTable(previous_); }
    TestDrives(const TestDrives&) = delete;
    TestDrives& operator=(const TestDrives&) = delete;

    // Adds a drive at the folder `root` (made if missing), shown as `text`.
    void Add(const QString& root, const QString& text, bool reachable = true)
    {
        QDir().mkpath(root);
        drives_.push_back({{QDir::cleanPath(root), text}, reachable});
        changed_ = true;
    }

    // The drive goes from the table, as a stick that is pulled out.
    void Remove(const QString& text)
    {
        std::erase_if(drives_, [&](const Entry& e) { return e.drive.text == text; });
        changed_ = true;
    }

    void SetReachable(const QString& text, bool reachable)
    {
        for (auto& entry : drives_)
            if (entry.drive.text == text)
                entry.reachable = reachable;
    }

    // How often the drives were read.
    int Reads() const { return reads_; }

    std::vector<platform::Drive> List() const override
    {
        ++reads_;
        changed_ = false;
        std::vector<platform::Drive> list;
        for (const auto& entry : drives_)
            list.push_back(entry.drive);
        return list;
    }

    bool Changed() const override { return changed_; }

    bool IsReachable(const platform::Drive& drive) const override
    {
        return std::any_of(drives_.begin(), drives_.end(), [&](const Entry& e) {
            return e.drive.root == drive.root && e.reachable;
        });
    }

private:
    struct Entry {
        platform::Drive drive;
        bool reachable;
    };
    std::vector<Entry> drives_;
    mutable int reads_ = 0;
    mutable bool changed_ = true;
    const platform::DriveTable* previous_;
};

// The drives of the chooser's tests, folders below `top`: "C: [System]",
// "D: [Daten]" and "E:", which cannot be reached.
inline void AddDrivesCDE(TestDrives& drives, const QString& top)
{
    drives.Add(top + "/C", "C: [System]");
    drives.Add(top + "/D", "D: [Daten]");
    drives.Add(top + "/E", "E:", false);
}

// A file at `path` (whose folder exists) holding one line to convert:
// "Straße" and CR LF in Windows-1252.
inline void Touch(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write("Stra\xDF"
                       "e\r\n") == 8);
}

// What a list of the chooser shows, top to bottom.
inline QStringList Texts(const QListWidget& list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << list.item(i)->text();
    return texts;
}

} // namespace testdrives
