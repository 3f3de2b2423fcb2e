// The editor's own German texts outside its string table: what its message
// boxes, its status bar and morvane-batch say. Standard C++ only, so that the
// picture core, the gesture layer, the view and morvane-batch all read them
// from here.
#pragma once

#include <cstddef>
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
// Those the formats read and written through a library (JPEG, PNG) share.
inline constexpr const char* FileNotOpened = "Datei nicht geöffnet";
inline constexpr const char* ReadFailed = "Beim Lesen der Datei ist ein Fehler aufgetreten";
inline constexpr const char* WriteFailed = "Beim Schreiben der Datei ist ein Fehler aufgetreten";

// What the status bar says after an open the JPEG library read past a fault in.
inline constexpr const char* JpegIncomplete =
    "Die JPEG-Datei ist unvollständig, der fehlende Teil des Bildes bleibt grau";
inline constexpr const char* JpegDamaged = "Die JPEG-Datei ist beschädigt";
// ... and after one whose CMYK colours were converted.
inline constexpr const char* CmykConverted = "CMYK-Bild in RGB umgewandelt, gespeichert wird es als RGB";

// Before a JPEG save of a picture whose EXIF (from a PNG, which has no such
// bound) is larger than a JPEG file can hold.
inline std::string ExifTooLarge(std::size_t bytes)
{
    return "Die EXIF-Daten des Bildes sind mit " + std::to_string((bytes + 1023) / 1024) +
           " KB zu groß für eine JPEG-Datei (höchstens 64 KB) und gehen beim Speichern verloren";
}

// Before a save that cannot keep what the picture's file held: its
// transparency (composited over white when it was opened) or samples of more
// than 8 bits (rounded to 8). One line, for morvane-batch's standard error
// as for the editor's question, whose OK saves and Abbrechen does not.
inline std::string SaveLoses(bool alpha, int sampleBits)
{
    const std::string depth = "die Farbtiefe von " + std::to_string(sampleBits) + " Bit";
    if (!alpha)
        return "Die Farbtiefe von " + std::to_string(sampleBits) +
               " Bit des Bildes geht beim Speichern verloren, gespeichert wird mit 8 Bit je Farbe";
    if (sampleBits <= 8)
        return "Die Transparenz des Bildes geht beim Speichern verloren, durchsichtige Stellen werden weiß";
    return "Die Transparenz und " + depth +
           " des Bildes gehen beim Speichern verloren, gespeichert wird mit 8 Bit je Farbe, durchsichtige Stellen "
           "werden weiß";
}

// The view's message when it has no drawing handle.
inline constexpr const char* CannotOpenVideoForWindows = "Konnte Video für Windows nicht öffnen";

// The status bar while a picture is read in the background.
inline std::string LoadingPercent(int percent)
{
    return "Bild wird geladen … " + std::to_string(percent) + " %";
}

// The same, for a picture shown whole after each of its passes: a
// progressive JPEG's scans (their number is not known before the end), an
// interlaced PNG's seven passes.
inline std::string LoadingPass(int percent, int pass, int passes)
{
    if (passes <= 0)
        return LoadingPercent(percent) + ", Scan " + std::to_string(pass);
    return LoadingPercent(percent) + ", Durchgang " + std::to_string(pass) + " von " + std::to_string(passes);
}

// morvane-batch's output would go into a folder that is not there.
inline std::string OutputFolderMissing(const std::string& folder)
{
    return "Der Ordner " + folder + " wurde nicht gefunden.";
}

// Why the steps cannot be recorded into path: a pipe, a device or a folder.
inline std::string NotARegularFile(const std::string& path)
{
    return path + " ist keine gewöhnliche Datei.";
}
// Why the steps of a picture cannot be recorded into its own file.
inline std::string IsThePictureItself(const std::string& path)
{
    return path + " ist das Bild selbst.";
}
// The message boxes of a recording that cannot start, and of one that ends
// after a failed write.
inline std::string CannotRecordSteps(const std::string& problem)
{
    return "Die Schritte können nicht aufgezeichnet werden: " + problem;
}
inline std::string RecordingStopped(const std::string& problem)
{
    return "Die Aufzeichnung ist abgebrochen: " + problem;
}

// The window "Verlauf": its title, the picture as opened, and the steps.
inline constexpr const char* HistoryTitle = "Verlauf";
inline constexpr const char* HistoryOpened = "Geöffnet";
inline constexpr const char* HistoryPointA = "Punkt verschieben, Typ A";
inline constexpr const char* HistoryPointB = "Punkt verschieben, Typ B";
inline constexpr const char* HistoryCurve = "Kurve verschieben";
inline constexpr const char* HistoryGrow = "Vergrößern";
inline constexpr const char* HistoryShrink = "Verkleinern";
inline constexpr const char* HistoryUndo = "Rückgängig";
inline constexpr const char* HistorySmoothOn = "Glatt verzerren ein";
inline constexpr const char* HistorySmoothOff = "Glatt verzerren aus";
// A series of n clicks of one kind: "Vergrößern ×3".
inline std::string HistoryClicks(const char* click, std::size_t n)
{
    return n == 1 ? std::string(click) : std::string(click) + " ×" + std::to_string(n);
}

// "Schritte speichern…" and "Schritte anwenden…": the dialogs' titles and
// filter, and a file that cannot be written.
inline constexpr const char* SaveStepsTitle = "Schritte speichern";
inline constexpr const char* ApplyStepsTitle = "Schritte anwenden";
inline constexpr const char* StepsFilter = "Schritte (*.txt)";
inline std::string CannotSaveSteps(const std::string& problem)
{
    return "Die Schritte können nicht gespeichert werden: " + problem;
}

// Why a step of the step syntax ("a:X1,Y1,X2,Y2", "scale:…,+-") is refused.
inline constexpr const char* UnknownStep = "unbekannter Schritt";
inline constexpr const char* ScaleNeedsCoordinatesAndClicks = "scale braucht vier Koordinaten und die Klicks";
inline constexpr const char* ClicksArePlusAndMinus = "Klicks sind + und -";
inline constexpr const char* SmoothIsOnOrOff = "smooth ist on oder off";
inline std::string NeedsCoordinates(const std::string& step, std::size_t count)
{
    return step + " braucht " + std::to_string(count) + " Koordinaten";
}
inline std::string NotAWholeNumber(const std::string& part)
{
    return "keine ganze Zahl: \"" + part + "\"";
}
inline std::string CoordinateOutOfRange(const std::string& coordinate)
{
    return "Koordinate " + coordinate + " außerhalb von -1000000 bis 1000000";
}

// The editor's problems with its command line, its usage lines after one and
// its help (--help), for the program called name.
inline std::string NeedsFile(const std::string& option)
{
    return option + " braucht eine DATEI";
}
inline constexpr const char* RecordNeedsPicture = "--record braucht ein BILD";
inline constexpr const char* HelpWindowOnly = "--hilfe zeigt nur die Hilfe, ohne BILD";
// The hand-made lines show the text as it is printed.
// clang-format off
inline std::string EditorUsage(const std::string& name)
{
    return "Aufruf: " + name + " [BILD...]\n"
           "       " + name + " --record DATEI BILD\n"
           "       " + name + " --hilfe DATEI\n"
           "Hilfe: " + name + " --help\n";
}
inline std::string EditorHelp(const std::string& name)
{
    return "NAME\n"
           "    " + name + " - Bilder von Hand verzerren\n"
           "\n"
           "AUFRUF\n"
           "    " + name + " [BILD...]\n"
           "    " + name + " --record DATEI BILD\n"
           "    " + name + " --hilfe DATEI\n"
           "    " + name + " /p BILD\n"
           "    " + name + " /pt BILD DRUCKER [TREIBER [ANSCHLUSS]]\n"
           "\n"
           "BESCHREIBUNG\n"
           "    Öffnet jedes BILD (TARGA, BMP, JPEG oder PNG, nach dem Inhalt, sonst\n"
           "    nach der Endung) in einem eigenen Fenster zum Verzerren mit der Maus;\n"
           "    ein BILD, das sich nicht öffnen lässt, meldet seinen Fehler, die\n"
           "    anderen öffnen trotzdem. /p druckt BILD und beendet das Programm, /pt\n"
           "    druckt es auf dem genannten Drucker.\n"
           "\n"
           "OPTIONEN\n"
           "    --record DATEI\n"
           "        Zeichnet jeden Schritt, der BILD (das erste, wenn mehrere genannt sind)\n"
           "        verändert, in DATEI auf: eine Zeile je Schritt in der Schreibweise von\n"
           "        morvane-batch (a:, b:, curve:, scale: und undo), in Bildkoordinaten. Ein\n"
           "        Zug steht als eine Zeile da, eine Reihe von \"Vergrößern\"/\"Verkleinern\"\n"
           "        auf einem Rechteck ebenso. Vor dem ersten Schritt, nachdem \"Glatt\n"
           "        verzerren\" (Menü \"Bearbeiten\") ein- oder ausgeschaltet wurde, steht\n"
           "        eine Zeile smooth:on oder smooth:off. DATEI wird beim Start geleert\n"
           "        und nach jedem Schritt sofort geschrieben; bricht das Programm ab,\n"
           "        fehlt kein Schritt.\n"
           "        Auch \"Neues Fenster\" auf BILD zeichnet in DATEI auf.\n"
           "        morvane-batch --steps DATEI BILD AUSGABE ergibt dasselbe Bild, das der\n"
           "        Editor speichert, Byte für Byte. Mit --scale F wiederholt morvane-batch\n"
           "        die Schritte auf einem Original, das in jeder Richtung F-mal so groß ist\n"
           "        wie BILD.\n"
           "    --hilfe DATEI\n"
           "        Zeigt nur das Hilfefenster mit der Hilfedatei DATEI (etwa Morvane.hlp),\n"
           "        ohne Bild und ohne Hauptfenster; das Schließen des Fensters beendet\n"
           "        das Programm. So startet es der Menüeintrag \"Morvane Hilfe\", den\n"
           "        Setup anlegt.\n"
           "    --help\n"
           "        Diese Hilfe.\n"
           "    --version\n"
           "        Die Versionsnummer.\n"
           "\n"
           "RÜCKGABEWERT\n"
           "    0 nach dem Beenden; 1, wenn sich die Hilfedatei von --hilfe nicht lesen\n"
           "    lässt; 2 bei einem fehlerhaften Aufruf.\n"
           "\n"
           "BEISPIEL\n"
           "    " + name + " --record schritte.txt vorschau.png\n"
           "    morvane-batch --scale 4 --steps schritte.txt original.png ergebnis.png\n";
}
// clang-format on

// morvane-batch's problems with its command line and its steps file.
inline constexpr const char* QualityNeedsNumber = "--quality braucht eine Zahl von 0 bis 100";
inline constexpr const char* ScaleNeedsNumber = "--scale braucht eine Zahl größer als 0";
inline constexpr const char* StepsNeedsFile = "--steps braucht eine DATEI oder -";
inline constexpr const char* StepsOnlyOnce = "--steps nur einmal";
inline constexpr const char* ArgumentsMissing = "EINGABE und AUSGABE fehlen";
inline std::string UnknownOption(const std::string& option)
{
    return "unbekannte Option " + option;
}
// where is empty for a step of the command line, else LineIn's text.
inline std::string InvalidStep(const std::string& where, const std::string& step, const std::string& why)
{
    return where + "ungültiger Schritt " + step + " (" + why + ")";
}
inline std::string ScaledCoordinateOutOfRange(int coordinate, const std::string& scale)
{
    return "Koordinate " + std::to_string(coordinate) + " mal " + scale + " außerhalb von -1000000 bis 1000000";
}
// The standard input as a steps file: "Zeile 2 in der Standardeingabe", and
// as the name a file exception's text gives.
inline constexpr const char* InTheStandardInput = "der Standardeingabe";
inline constexpr const char* StandardInput = "Standardeingabe";
inline std::string LineIn(long number, const std::string& file)
{
    return "Zeile " + std::to_string(number) + " in " + file + ": ";
}
inline std::string LongerThan(std::size_t characters)
{
    return "länger als " + std::to_string(characters) + " Zeichen";
}
inline std::string NulByteAt(std::size_t position)
{
    return "Nullbyte an Stelle " + std::to_string(position);
}
inline std::string StepsFileProblem(const std::string& problem)
{
    return "Schrittdatei: " + problem;
}

// morvane-batch's short usage, after a problem with its command line, and its
// help (--help).
inline constexpr const char* BatchUsage =
    "Aufruf: morvane-batch [--quality N] [--progressive] [--scale F] [--smooth]\n"
    "                      [--steps DATEI] EINGABE AUSGABE [SCHRITT...]\n"
    "Hilfe: morvane-batch --help\n";
inline constexpr const char* BatchHelp =
    "NAME\n"
    "    morvane-batch - Verzerrungen des Bildeditors ohne Fenster wiederholen\n"
    "\n"
    "AUFRUF\n"
    "    morvane-batch [--quality N] [--progressive] [--scale F] [--smooth]\n"
    "                  [--steps DATEI] EINGABE AUSGABE [SCHRITT...]\n"
    "\n"
    "BESCHREIBUNG\n"
    "    Liest EINGABE, führt die SCHRITTE der Reihe nach so aus, wie sie mit der\n"
    "    Maus im Editor ausgeführt würden, und schreibt das Ergebnis nach AUSGABE.\n"
    "    Jeder Zug führt in einer Bewegung vom Druck- zum Loslasspunkt; es gelten\n"
    "    dieselben Regeln wie im Fenster, Pixel für Pixel.\n"
    "\n"
    "    Koordinaten sind die des Fensters: Pixel ab der linken oberen Bildecke,\n"
    "    y nach unten, ganze Zahlen von -1000000 bis 1000000. Sie dürfen außerhalb\n"
    "    des Bildes liegen.\n"
    "\n"
    "    Das Format folgt der Endung wie im Editor: .TGA, .BMP, .JPG und .PNG\n"
    "    ohne Rücksicht auf Groß- und Kleinschreibung, jede andere Endung ist\n"
    "    TARGA. EINGABE wird wie im Editor nach ihrem Inhalt gelesen, wenn ihre\n"
    "    ersten Bytes ein BMP-, JPEG- oder PNG-Bild zeigen.\n"
    "    EINGABE und AUSGABE dürfen verschiedene Formate haben. AUSGABE wird erst\n"
    "    ersetzt, wenn sie vollständig geschrieben ist.\n"
    "\n"
    "SCHRITTE\n"
    "    a:X1,Y1,X2,Y2\n"
    "        \"Punkt verschieben, Typ A\": von (X1,Y1) nach (X2,Y2) ziehen.\n"
    "    b:X1,Y1,X2,Y2\n"
    "        \"Punkt verschieben, Typ B\": von (X1,Y1) nach (X2,Y2) ziehen.\n"
    "    curve:X1,Y1,X2,Y2,X3,Y3,X4,Y4\n"
    "        \"Kurve verschieben\": bei (X1,Y1) drücken, bis (X2,Y2) ziehen und\n"
    "        loslassen; bei (X3,Y3) drücken, bis (X4,Y4) ziehen und loslassen.\n"
    "    scale:X1,Y1,X2,Y2,KLICKS\n"
    "        \"Vegrößern / Verkleinern\": Rechteck (X1,Y1)-(X2,Y2) aufziehen, dann\n"
    "        KLICKS der Reihe nach: + für \"Vergrößern\", - für \"Verkleinern\".\n"
    "    undo\n"
    "        \"Rückgängig\".\n"
    "    smooth:on, smooth:off\n"
    "        \"Glatt verzerren\" ein- oder ausschalten: Die folgenden Schritte lesen\n"
    "        das Bild geglättet (zwischen den Bildpunkten gemittelt, wo vergrößert\n"
    "        wird, über die bedeckte Fläche, wo verkleinert wird) oder, wie ohne\n"
    "        diese Zeilen, den jeweils nächsten Bildpunkt.\n"
    "\n"
    "OPTIONEN\n"
    "    --quality N     JPEG-Qualität 0 bis 100 (Vorgabe 80)\n"
    "    --progressive   progressives JPEG schreiben\n"
    "    --scale F       jede Koordinate mit F (größer als 0) malnehmen und\n"
    "                    halb aufrunden (2,5 wird 3, -2,5 wird -2), bevor der\n"
    "                    Schritt ausgeführt wird; auch das Ergebnis muss zwischen\n"
    "                    -1000000 und 1000000 liegen. KLICKS bleiben, wie sie\n"
    "                    sind: Vergrößern und Verkleinern hängen nicht von der\n"
    "                    Bildgröße ab. Dezimalpunkt, nicht Komma: --scale 0.25\n"
    "    --smooth        alle Schritte glatt verzerren, als stünde smooth:on vor\n"
    "                    dem ersten; eine Zeile smooth:off schaltet es wieder aus\n"
    "    --steps DATEI   nach den SCHRITTEN der Befehlszeile die Schritte aus\n"
    "                    DATEI ausführen, - für die Standardeingabe: ein Schritt\n"
    "                    je Zeile; # leitet einen Kommentar bis zum Zeilenende\n"
    "                    ein, Leerzeilen zählen nicht. Eine fehlerhafte Zeile wird\n"
    "                    mit ihrer Nummer gemeldet, und nichts wird geschrieben.\n"
    "                    \"morvane --record DATEI BILD\" zeichnet solche Dateien\n"
    "                    im Editor auf. Ohne jeden SCHRITT wird EINGABE nur\n"
    "                    in das Format von AUSGABE umgewandelt.\n"
    "    --help          diese Hilfe\n"
    "    --version       die Versionsnummer\n"
    "\n"
    "RÜCKGABEWERT\n"
    "    0 Erfolg, auch wenn EINGABE beschädigt war und wie im Editor mit einer\n"
    "    Warnung geöffnet wurde (sie steht auf der Standardfehlerausgabe);\n"
    "    1 EINGABE abgelehnt oder AUSGABE nicht geschrieben (die Meldung\n"
    "    steht auf der Standardfehlerausgabe, AUSGABE bleibt unberührt);\n"
    "    2 fehlerhafter Aufruf oder fehlerhafte Schrittdatei (AUSGABE bleibt\n"
    "    unberührt).\n"
    "\n"
    "BEISPIELE\n"
    "    morvane-batch Test.jpg verzerrt.bmp a:400,300,460,260 scale:100,100,300,250,++\n"
    "\n"
    "    Auf einer Vorschau in einem Viertel der Größe aufzeichnen und auf dem\n"
    "    Original wiederholen:\n"
    "    convert original.png -resize 25% vorschau.png\n"
    "    morvane --record schritte.txt vorschau.png\n"
    "    morvane-batch --scale 4 --steps schritte.txt original.png ergebnis.png\n";

// morvane-batch's progress line.
inline std::string BatchLoading(const std::string& path)
{
    return "morvane-batch: " + path + " wird geladen …";
}
inline std::string BatchStep(std::size_t number, std::size_t count)
{
    return "morvane-batch: Schritt " + std::to_string(number) + " von " + std::to_string(count);
}
inline std::string BatchSaving(const std::string& path)
{
    return "morvane-batch: " + path + " wird gespeichert …";
}

}  // namespace EditorText
