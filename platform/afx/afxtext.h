// The framework's own German texts, every one of them: what its message
// boxes say and the titles of the dialogs it shows.
#pragma once

#include <string>

namespace AfxText {

inline constexpr const char* NoErrorMessage = "Es ist keine Fehlermeldung verfügbar.";
inline constexpr const char* OutOfMemory = "Nicht genügend Arbeitsspeicher.";
inline constexpr const char* UnknownFileName = "unbekannt";
inline constexpr const char* FailedToOpen = "Das Dokument konnte nicht geöffnet werden.";
inline constexpr const char* FailedToSave = "Das Dokument konnte nicht gespeichert werden.";
inline constexpr const char* SaveChanges = "Änderungen in %1 speichern?";
inline constexpr const char* FailedToPrint = "Das Dokument konnte nicht gedruckt werden.";
inline constexpr const char* HelpFileMissing = "Die Hilfedatei %1 konnte nicht geöffnet werden.";
// An earlier save of %1 written over the file itself was killed part-way.
inline constexpr const char* InterruptedSaveRestored =
    "Das Speichern von %1 wurde unterbrochen. Die Datei hat wieder ihren vorigen Inhalt.";
inline constexpr const char* InterruptedSaveKept =
    "Das Speichern von %1 wurde unterbrochen. Der vorige Inhalt der Datei liegt in %2.";

// Titles of the framework's dialogs and the filter every open dialog ends with.
inline constexpr const char* OpenTitle = "Öffnen";
inline constexpr const char* SaveAsTitle = "Speichern unter";
inline constexpr const char* PrintTitle = "Drucken";
inline constexpr const char* PrintSetupTitle = "Druckereinrichtung";
inline constexpr const char* PrintSetupAccept = "OK";
inline constexpr const char* PrintPreviewTitle = "Seitenansicht";
inline constexpr const char* HelpTopicsTitle = "Hilfethemen: %1";
// The caption of a floating toolbar that has no window text of its own.
inline constexpr const char* ToolBarCaption = "Symbolleiste";
inline constexpr const char* AllFilesFilter = "Alle Dateien (*)";

// The text with its first "%1" replaced by name (and "%2" by second).
std::string WithName(const char* text, const std::string& name);
std::string WithNames(const char* text, const std::string& name, const std::string& second);

// Texts with "%1" in place of the file name.
const char* FileExceptionText(int cause);
const char* ArchiveExceptionText(int cause);

}  // namespace AfxText
