#pragma once

// A drive table for tests: drives are folders of the test's own, and any of
// them can be made unreachable and reachable again. Installs itself for its
// lifetime.

#include "platform/chooser/drives.h"

#include <QDir>
#include <QString>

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
    }

    // The drive goes from the table, as a stick that is pulled out.
    void Remove(const QString& text)
    {
        std::erase_if(drives_, [&](const Entry& e) { return e.drive.text == text; });
    }

    void SetReachable(const QString& text, bool reachable)
    {
        for (auto& entry : drives_)
            if (entry.drive.text == text)
                entry.reachable = reachable;
    }

    std::vector<platform::Drive> List() const override
    {
        std::vector<platform::Drive> list;
        for (const auto& entry : drives_)
            list.push_back(entry.drive);
        return list;
    }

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
    const platform::DriveTable* previous_;
};

} // namespace testdrives
