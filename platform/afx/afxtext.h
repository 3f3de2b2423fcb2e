// The framework's own German texts.
#pragma once

namespace AfxText {

inline constexpr const char* NoErrorMessage = "Es ist keine Fehlermeldung verfügbar.";
inline constexpr const char* OutOfMemory = "Nicht genügend Arbeitsspeicher.";
inline constexpr const char* UnknownFileName = "unbekannt";
inline constexpr const char* FailedToOpen = "Das Dokument konnte nicht geöffnet werden.";
inline constexpr const char* FailedToSave = "Das Dokument konnte nicht gespeichert werden.";
inline constexpr const char* SaveChanges = "Änderungen in %1 speichern?";

// Texts with "%1" in place of the file name.
const char* FileExceptionText(int cause);
const char* ArchiveExceptionText(int cause);

} // namespace AfxText
