#include "platform/desktop/display.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#if !defined(_WIN32) && !defined(__APPLE__)
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#ifdef ZF_HAVE_XCB
#include <xcb/xcb.h>
#endif
#endif

namespace platform {

#if !defined(_WIN32) && !defined(__APPLE__)
namespace {

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// How long a display may take to answer.
constexpr std::chrono::milliseconds kAnswerTime{3000};

bool XDisplayAnswers(const std::string& display)
{
    if (display.empty())
        return false;
#ifdef ZF_HAVE_XCB
    // A set DISPLAY may name a server that is gone.
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reachable;
#else
    return true;
#endif
}

// Closes a socket when it goes out of scope.
struct Socket {
    int fd;
    ~Socket()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// True when a Wayland compositor answers on the socket at `path`: it is
// asked for wl_display.sync, whose wl_callback.done comes back once the
// compositor has read the request.
bool CompositorAnswers(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const Socket socket{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    if (socket.fd < 0 ||
        ::connect(socket.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return false;

    // Object 1 is the display; the request's second word holds its size in
    // bytes above its opcode (0, sync), its argument the callback's new id.
    constexpr std::uint32_t kDisplay = 1;
    constexpr std::uint32_t kCallback = 2;
    const std::uint32_t sync[3] = {kDisplay, (12u << 16) | 0u, kCallback};
    if (::send(socket.fd, sync, sizeof sync, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof sync))
        return false;

    const auto deadline = std::chrono::steady_clock::now() + kAnswerTime;
    std::vector<unsigned char> received;
    for (;;) {
        // Events, each a header of two words like the request's.
        while (received.size() >= 8) {
            std::uint32_t header[2];
            std::memcpy(header, received.data(), sizeof header);
            const std::uint32_t size = header[1] >> 16;
            const std::uint32_t opcode = header[1] & 0xFFFFu;
            if (size < 8)
                return false;
            if (received.size() < size)
                break;
            if (header[0] == kCallback && opcode == 0)
                return true; // wl_callback.done
            if (header[0] == kDisplay && opcode == 0)
                return false; // wl_display.error
            received.erase(received.begin(), received.begin() + size);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{socket.fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            return false;
        unsigned char buffer[512];
        const ssize_t n = ::recv(socket.fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        received.insert(received.end(), buffer, buffer + n);
    }
}

bool WaylandAnswers(const DisplaySettings& settings)
{
    // A connection handed down by the compositor cannot be tried without
    // taking it.
    if (!settings.waylandSocket.empty())
        return true;
    const std::string name =
        settings.waylandDisplay.empty() ? std::string("wayland-0") : settings.waylandDisplay;
    if (name.front() == '/')
        return CompositorAnswers(name);
    if (settings.runtimeDir.empty())
        return false;
    return CompositorAnswers(settings.runtimeDir + "/" + name);
}

// Whether Qt can start `platform`, an entry of the list with its options.
bool Usable(const QString& entry, const DisplaySettings& settings,
            const std::function<bool(std::string_view)>& hasPlugin)
{
    const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed();
    const std::string key = name.toStdString();
    if (name.isEmpty() || !hasPlugin(key))
        return false;
    if (name.compare(QLatin1String("xcb"), Qt::CaseInsensitive) == 0)
        return XDisplayAnswers(settings.x11Display);
    if (name.startsWith(QLatin1String("wayland"), Qt::CaseInsensitive))
        return WaylandAnswers(settings);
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
    for (const QString& path : paths)
        folders << path + QStringLiteral("/platforms");
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    return folders;
}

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
    for (const auto& key : keys) {
        if (key.toString().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace
#endif

DisplaySettings DisplaySettingsOfEnvironment()
{
#if !defined(_WIN32) && !defined(__APPLE__)
    return {Variable("QT_QPA_PLATFORM"), Variable("DISPLAY"), Variable("WAYLAND_DISPLAY"),
            Variable("WAYLAND_SOCKET"), Variable("XDG_RUNTIME_DIR")};
#else
    return {};
#endif
}

bool HasPlatformPlugin(std::string_view name)
{
#if !defined(_WIN32) && !defined(__APPLE__)
    try {
        const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        for (const QString& folder : PluginFolders()) {
            const QDir dir(folder);
            for (const QString& file : dir.entryList(QDir::Files)) {
                if (QLibrary::isLibrary(file) && HasKey(dir.filePath(file), wanted))
                    return true;
            }
        }
    } catch (...) {
    }
    return false;
#else
    (void)name;
    return true;
#endif
}

bool DisplayReachable(const DisplaySettings& settings,
                      const std::function<bool(std::string_view)>& hasPlugin)
{
#if defined(_WIN32) || defined(__APPLE__)
    (void)settings;
    (void)hasPlugin;
    return true;
#else
    try {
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
#endif
}

bool DisplayReachable()
{
    return DisplayReachable(DisplaySettingsOfEnvironment(), HasPlatformPlugin);
}

namespace {

// kPlatforms from its first entry on that DisplayReachable accepts; none
// where no entry does.
std::optional<std::string>
ReachablePlatforms(const DisplaySettings& settings,
                   const std::function<bool(std::string_view)>& hasPlugin)
{
    std::string_view rest = kPlatforms;
    while (!rest.empty()) {
        DisplaySettings one = settings;
        one.platforms = std::string(rest.substr(0, rest.find(';')));
        if (DisplayReachable(one, hasPlugin))
            return std::string(rest);
        rest.remove_prefix(std::min(rest.size(), one.platforms.size() + 1));
    }
    return std::nullopt;
}

} // namespace

std::string PlatformsToAsk(const DisplaySettings& settings,
                           const std::function<bool(std::string_view)>& hasPlugin)
{
    if (!settings.platforms.empty())
        return settings.platforms;
    return ReachablePlatforms(settings, hasPlugin).value_or(std::string(kPlatforms));
}

bool ChoosePlatform()
{
#if !defined(_WIN32) && !defined(__APPLE__)
    try {
        // Each entry is tried once only: a silent compositor costs its
        // timeout each time.
        const DisplaySettings settings = DisplaySettingsOfEnvironment();
        if (!settings.platforms.empty())
            return DisplayReachable(settings, HasPlatformPlugin);
        const std::optional<std::string> platforms =
            ReachablePlatforms(settings, HasPlatformPlugin);
        ::setenv("QT_QPA_PLATFORM", platforms.value_or(std::string(kPlatforms)).c_str(), 1);
        return platforms.has_value();
    } catch (...) {
        // Out of memory: QT_QPA_PLATFORM stays as it was.
    }
#endif
    return DisplayReachable();
}

std::string NoDisplayMessage()
{
    return "Zeichenfluss: Keine grafische Anzeige erreichbar, das Programm braucht eine "
           "Arbeitsoberfläche (DISPLAY oder WAYLAND_DISPLAY).";
}

std::string NoDisplayMessage(const DisplaySettings& settings,
                             const std::function<bool(std::string_view)>& hasPlugin)
{
    if (settings.platforms.empty())
        return NoDisplayMessage();
    try {
        std::string value = settings.platforms;
        for (char& c : value) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                c = '?';
        }
        // Any entry Qt has a plugin for: then it is the display that is missing.
        bool known = false;
        std::string_view rest = settings.platforms;
        while (!rest.empty() && !known) {
            const std::string_view entry = rest.substr(0, rest.find(';'));
            known = !entry.empty() && hasPlugin(entry.substr(0, entry.find(':')));
            rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
        }
        const std::string setting = "QT_QPA_PLATFORM=" + value;
        if (!known)
            return "Zeichenfluss: Die Einstellung " + setting +
                   " nennt keine Plattform, die es hier gibt. Entfernen oder ändern Sie "
                   "die Einstellung.";
        return "Zeichenfluss: Mit der Einstellung " + setting +
               " ist keine grafische Anzeige erreichbar (DISPLAY oder WAYLAND_DISPLAY). "
               "Entfernen oder ändern Sie die Einstellung.";
    } catch (...) {
        return NoDisplayMessage();
    }
}

} // namespace platform
