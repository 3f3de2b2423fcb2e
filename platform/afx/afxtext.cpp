#include "afxtext.h"

#include "afxexcept.h"

namespace AfxText {

std::string WithName(const char* text, const std::string& name)
{
    std::string result = text;
    if (const std::size_t at = result.find("%1"); at != std::string::npos)
        result.replace(at, 2, name);
    return result;
}

std::string WithNames(const char* text, const std::string& name, const std::string& second)
{
    std::string result = WithName(text, name);
    // After the name, which might hold a "%2" of its own.
    if (const std::size_t at = result.find("%2", result.find(name) + name.size()); at != std::string::npos)
        result.replace(at, 2, second);
    return result;
}

const char* FileExceptionText(int cause)
{
    switch (cause) {
    case CFileException::none: return "Kein Fehler beim Zugriff auf %1.";
    case CFileException::fileNotFound: return "%1 wurde nicht gefunden.";
    case CFileException::badPath: return "%1 enthält einen ungültigen Pfad.";
    case CFileException::tooManyOpenFiles:
        return "%1 konnte nicht geöffnet werden, weil zu viele Dateien geöffnet sind.";
    case CFileException::accessDenied: return "Zugriff auf %1 verweigert.";
    case CFileException::invalidFile: return "Ungültige Datei %1.";
    case CFileException::removeCurrentDir:
        return "%1 konnte nicht entfernt werden, weil es das aktuelle Verzeichnis ist.";
    case CFileException::directoryFull: return "%1 konnte nicht erstellt werden, weil das Verzeichnis voll ist.";
    case CFileException::badSeek: return "Positionieren in %1 fehlgeschlagen.";
    case CFileException::hardIO: return "Beim Zugriff auf %1 ist ein Ein-/Ausgabefehler aufgetreten.";
    case CFileException::sharingViolation: return "%1 wird von einem anderen Programm verwendet.";
    case CFileException::lockViolation: return "%1 ist gesperrt.";
    case CFileException::diskFull: return "Der Datenträger ist voll: %1 konnte nicht vollständig geschrieben werden.";
    case CFileException::endOfFile: return "Versuch, über das Ende von %1 hinaus zu lesen.";
    default: return "Unbekannter Fehler beim Zugriff auf %1.";
    }
}

const char* ArchiveExceptionText(int cause)
{
    switch (cause) {
    case CArchiveException::none: return "Kein Fehler beim Lesen oder Schreiben von %1.";
    case CArchiveException::readOnly: return "%1 kann nicht geschrieben werden: nur zum Lesen geöffnet.";
    case CArchiveException::endOfFile: return "Unerwartetes Dateiende in %1.";
    case CArchiveException::writeOnly: return "%1 kann nicht gelesen werden: nur zum Schreiben geöffnet.";
    case CArchiveException::badIndex:
    case CArchiveException::badClass:
    case CArchiveException::badSchema: return "%1 hat ein unerwartetes Format.";
    default: return "Unbekannter Fehler beim Lesen oder Schreiben von %1.";
    }
}

}  // namespace AfxText
