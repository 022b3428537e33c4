#pragma once

// The German messages of a conversion that the window and the command-line
// converter both show, kept in one place so that they read alike. UTF-8.

#include "platform/files/error.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace modToUTF8 {

// For a selected name that ends in neither ".csv" nor ".txt".
inline constexpr std::string_view kOnlyCsvAndTxt =
    "Nur Dateien mit den Dateiendungen \"csv\" und \"txt\" können umgewandelt werden.";

// "Die Datei SOURCE konnte nicht umgewandelt werden."
std::string CannotConvertText(std::string_view source);

// "Fehler NUMBER: DESCRIPTION"
std::string ErrorLineText(int number, std::string_view description);

// The message of a failed conversion of `source` into `target` (both as
// the user is shown them): the file that failed and, where the failure
// tells it, why and what the user can do; then, after `beforeNumber` (a
// line break in a box, a blank on a console), ErrorLineText of `e`. A
// failure about no file in particular names the source as not converted.
std::string FailureText(const platform::Error& e, std::string_view source, std::string_view target,
                        std::string_view beforeNumber);

// Whether a failure may go away when the user has acted (a file that another
// program held): the window then offers to try again.
bool WorthRetrying(const platform::Error& e) noexcept;

// For a source that seems to be UTF-8 already: "Die Datei NAME scheint
// bereits im UTF-8 Format vorzuliegen. Eine erneute Umwandlung würde Umlaute
// und Sonderzeichen verfälschen."
std::string AlreadyUTF8Text(std::string_view name);

// For a source whose lines end in LF alone: "Die Datei NAME enthält
// Zeilenumbrüche nur im Unix-Format (LF). Bei der Umwandlung würden alle
// Zeilen zu einer einzigen Zeile zusammengefasst."
std::string UnixLineEndsText(std::string_view name);

// For a source that holds NUL bytes and no UTF-16 byte-order mark: "Die
// Datei NAME enthält Nullzeichen und ist wahrscheinlich keine Textdatei."
std::string NotTextText(std::string_view name);

// For a UTF-16 source that cannot be converted: a surrogate without its
// partner at byte `offset` (counted from 0), or a last byte at `offset`
// that is no whole code unit (`oddLength`).
std::string BadUtf16Text(bool oddLength, std::int64_t offset);

// Behind BadUtf16Text where a file was refused.
inline constexpr std::string_view kNothingWritten =
    " Es wurde nichts geschrieben; eine vorhandene Zieldatei bleibt, wie sie war.";

// For a source that changed between the two passes over it.
inline constexpr std::string_view kSourceChanged =
    "Die Quelldatei wurde während der Umwandlung verändert; es wurde nichts geschrieben. "
    "Bitte wandeln Sie die Datei erneut um.";

// For a target name that leads to something other than a file:
// "Die Zieldatei TARGET ist WHAT, keine gewöhnliche Datei, und wird nicht
// ersetzt. Bitte wählen Sie einen anderen Namen für die Zieldatei."
std::string TargetNotAFileText(std::string_view target, std::string_view what);

// Behind the success message when the folder's new entry could not be
// brought to the disk: the conversion is done, but a power cut could lose
// it.
inline constexpr std::string_view kMayNotBeOnDisk =
    "Die Änderung ist möglicherweise noch nicht auf dem Datenträger gespeichert: Bitte "
    "entfernen Sie den Datenträger erst, wenn das System ihn freigegeben hat.";

// The window asks this behind AlreadyUTF8Text, UnixLineEndsText and
// NotTextText, after one blank.
inline constexpr std::string_view kConvertAnyway = "Trotzdem umwandeln?";

} // namespace modToUTF8
