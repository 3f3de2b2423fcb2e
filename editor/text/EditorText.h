// The editor's own German texts outside its string table: what its message
// boxes, its status bar and morvane-batch say. Standard C++ only, so that the
// picture core, the gesture layer, the view and morvane-batch all read them
// from here.
#pragma once

#include <string>

namespace EditorText {

// The matrix exception's messages.
inline constexpr const char* WrongDimension = "Falsche Dimension";
inline constexpr const char* NotInvertible = "Nicht invertierbar";

// The documents' messages: a picture that is not 24 bits after loading, and a
// save with no picture.
inline constexpr const char* NoTrueColorTga = "Kein true-color tga-Bild";
inline constexpr const char* NoDataToSave = "Kein Daten zum Speichern vorhanden";

// The picture formats' messages, by the cause of their exception.
inline constexpr const char* ThisFormatNotSupported = "Dieses Format wird nicht unterstützt";
inline constexpr const char* FormatNotSupported = "Format wird nicht unterstützt";
inline constexpr const char* NotConvertible = "Bild konnte nicht konvertiert werden";
inline constexpr const char* UnknownError = "Unbekannter Fehler";

// Why the steps cannot be recorded into path: a pipe, a device or a folder.
inline std::string NotARegularFile(const std::string& path) { return path + " ist keine gewöhnliche Datei."; }

}  // namespace EditorText
