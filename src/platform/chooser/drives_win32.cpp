// The drives on Windows: the drive letters, with the labels of local hard
// disks.

#include "platform/chooser/drives_os.h"
#include "platform/chooser/lookup.h"

#include <QDir>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <windows.h>

namespace platform::os {

const Qt::CaseSensitivity kDriveCase = Qt::CaseInsensitive;
const bool kDriveLetters = true;

namespace {

// The drive's letter with its colon, then its label.
QString DriveText(const QString& root, const QString& label)
{
    QString text = root.left(2);
    if (!label.isEmpty())
        text += QStringLiteral(" [") + label + QLatin1Char(']');
    return text;
}

// While it lives, a drive without a medium fails at once instead of the
// system asking the user to insert one.
class NoSystemErrorBoxes {
public:
    NoSystemErrorBoxes()
    {
        SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous_);
    }
    ~NoSystemErrorBoxes() { SetThreadErrorMode(previous_, nullptr); }
    NoSystemErrorBoxes(const NoSystemErrorBoxes&) = delete;
    NoSystemErrorBoxes& operator=(const NoSystemErrorBoxes&) = delete;

private:
    DWORD previous_ = 0;
};

// The label of a local hard disk. Removable, optical and network drives are
// not asked: that would wake a disc or wait for a server. Runs on a
// question's thread.
QString LocalLabel(const QString& root)
{
    const std::wstring native = QDir::toNativeSeparators(root).toStdWString();
    const UINT type = GetDriveTypeW(native.c_str());
    if (type != DRIVE_FIXED && type != DRIVE_RAMDISK)
        return {};
    wchar_t label[MAX_PATH + 1] = {};
    if (!GetVolumeInformationW(native.c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr,
                               nullptr, 0))
        return {};
    return QString::fromWCharArray(label);
}

// The labels of the drives at `roots`, all asked at once; a drive that has
// not answered within kDriveAnswerTime has none.
std::map<QString, QString> LocalLabels(const std::vector<QString>& roots)
{
    struct Answers {
        std::mutex mutex;
        std::map<QString, QString> labels;
    };
    auto answers = std::make_shared<Answers>();
    std::vector<Question> questions;
    for (const QString& root : roots) {
        questions.emplace_back("label:" + PathKey(root), [answers, root] {
            QString label = LocalLabel(root);
            const std::lock_guard lock(answers->mutex);
            answers->labels[root] = std::move(label);
        });
    }
    const auto until = std::chrono::steady_clock::now() + kDriveAnswerTime;
    AwaitAnswer(
        [&] {
            return std::all_of(questions.begin(), questions.end(),
                               [](const Question& q) { return !q.Asked() || q.Answered(); });
        },
        [&] { return std::chrono::steady_clock::now() >= until; });
    const std::lock_guard lock(answers->mutex);
    return answers->labels;
}

class SystemDriveTable : public DriveTable {
public:
    std::vector<Drive> List() const override
    {
        // Every drive letter, a drive without a medium or whose server has
        // gone included: picking one gives the unreachable-drive message.
        // The labels are asked only when the list is renewed (or read for
        // the first time): a sleeping disk must not hold up a change of
        // folder.
        const NoSystemErrorBoxes quiet;
        const DWORD letters = GetLogicalDrives();
        letters_ = letters;
        std::vector<QString> roots;
        for (int i = 0; i < 26; ++i) {
            if ((letters & (DWORD{1} << i)) != 0)
                roots.push_back(QChar(u'A' + i) + QStringLiteral(":/"));
        }
        if (renew_) {
            renew_ = false;
            labels_ = LocalLabels(roots);
        }
        std::vector<Drive> drives;
        for (const QString& root : roots) {
            const auto label = labels_.find(root);
            drives.push_back(
                {root, DriveText(root, label != labels_.end() ? label->second : QString())});
        }
        return drives;
    }

    // A new or a gone drive letter, or a renewal asked for; asks no drive.
    bool Changed() const override { return renew_ || GetLogicalDrives() != letters_; }

    void Renew() const override { renew_ = true; }

    bool IsReachable(const Drive& drive) const override
    {
        const NoSystemErrorBoxes quiet;
        return CanListTop(drive.root);
    }

private:
    mutable DWORD letters_ = 0;
    mutable bool renew_ = true;
    mutable std::map<QString, QString> labels_;
};

} // namespace

void FailWithoutAsking()
{
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, nullptr);
}

const DriveTable& SystemDrives()
{
    static const SystemDriveTable table;
    return table;
}

} // namespace platform::os
