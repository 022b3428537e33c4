// Which display the program opens its windows on, on the desktops of X11
// and Wayland: the platforms Qt is asked for, each with a plugin and a
// display that answers.

#include "platform/desktop/display_os.h"
#include "platform/desktop/display_probes.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QString>
#include <QStringList>

#include <cstdlib>

namespace platform {

namespace {

// Gives an empty string for an unset variable as for one set to nothing, so ChoosePlatform takes
// an empty QT_QPA_PLATFORM for no choice. The value is copied because a later setenv may
// invalidate what getenv points to.
std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// Whether Qt can start `platform`, an entry of the list with its options.
bool Usable(const QString& entry, const DisplaySettings& settings,
            const std::function<bool(std::string_view)>& hasPlugin)
{
    const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed();
    const std::string key = name.toStdString();
    // The plugin is looked up before any display is probed, so no connection is tried, nor its
    // timeout spent, for a platform that Qt could not load. An entry such as ":x" has an empty
    // name and fails here.
    if (name.isEmpty() || !hasPlugin(key))
        return false;
    if (name.compare(QLatin1String("xcb"), Qt::CaseInsensitive) == 0)
        return os::XDisplayAnswers(settings.x11Display);
    // Only the start of the name has to match, so "wayland-egl" gets the same probe as "wayland",
    // while "xcb" has to match whole.
    if (name.startsWith(QLatin1String("wayland"), Qt::CaseInsensitive))
        return os::WaylandAnswers(settings);
    return true;
}

// The folders Qt loads platform plugins from.
QStringList PluginFolders()
{
    QStringList folders;
    const QString own = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!own.isEmpty())
        folders << own;
    const QStringList paths =
        qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    // These are plugin roots with a folder for each kind of plugin: "/a:/b" gives "/a/platforms"
    // and "/b/platforms". The folder from QT_QPA_PLATFORM_PLUGIN_PATH is taken as it stands.
    for (const QString& path : paths)
        folders << path + QStringLiteral("/platforms");
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    return folders;
}

// Tells whether the plugin in `file` offers the platform `name`, from the metadata alone, without
// running the plugin's code. A library that is no Qt plugin has empty metadata and fails at the
// IID.
bool HasKey(const QString& file, const QString& name)
{
    const QJsonObject description = QPluginLoader(file).metaData();
    if (!description.value(QLatin1String("IID"))
             .toString()
             .contains(QLatin1String("QPlatformIntegrationFactoryInterface")))
        return false;
    const QJsonArray keys = description.value(QLatin1String("MetaData"))
                                .toObject()
                                .value(QLatin1String("Keys"))
                                .toArray();
    // One plugin may list several keys, so the file's name does not settle which platforms it
    // serves.
    for (const auto& key : keys) {
        if (key.toString().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

DisplaySettings DisplaySettingsOfEnvironment()
{
    return {Variable("QT_QPA_PLATFORM"), Variable("DISPLAY"), Variable("WAYLAND_DISPLAY"),
            Variable("WAYLAND_SOCKET"), Variable("XDG_RUNTIME_DIR")};
}

bool HasPlatformPlugin(std::string_view name)
{
    try {
        const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        for (const QString& folder : PluginFolders()) {
            const QDir dir(folder);
            for (const QString& file : dir.entryList(QDir::Files)) {
                // isLibrary goes by the file name's suffix alone, which spares opening files that
                // cannot be plugins.
                if (QLibrary::isLibrary(file) && HasKey(dir.filePath(file), wanted))
                    return true;
            }
        }
    } catch (...) {
    }
    return false;
}

bool DisplayReachable(const DisplaySettings& settings,
                      const std::function<bool(std::string_view)>& hasPlugin)
{
    try {
        // The two branches differ in kind, so the result is a temporary, a copy even of
        // settings.platforms; the reference keeps it alive to the end of the block.
        const std::string& list =
            settings.platforms.empty() ? std::string(kPlatforms) : settings.platforms;
        const QStringList entries =
            QString::fromStdString(list).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString& entry : entries) {
            if (Usable(entry, settings, hasPlugin))
                return true;
        }
    } catch (...) {
    }
    return false;
}

// Changes the environment of the whole process, so no other thread may read or change it
// meanwhile.
bool ChoosePlatform()
{
    try {
        // Each entry is tried once only: a silent compositor costs its
        // timeout each time.
        const DisplaySettings settings = DisplaySettingsOfEnvironment();
        // A list the user has set is only tested and never rewritten, even where nothing in it
        // answers.
        if (!settings.platforms.empty())
            return DisplayReachable(settings, HasPlatformPlugin);
        const std::optional<std::string> platforms =
            os::ReachablePlatforms(settings, HasPlatformPlugin);
        ::setenv("QT_QPA_PLATFORM", platforms.value_or(std::string(kPlatforms)).c_str(), 1);
        return platforms.has_value();
    } catch (...) {
        // Out of memory: QT_QPA_PLATFORM stays as it was.
    }
    return DisplayReachable();
}

} // namespace platform
