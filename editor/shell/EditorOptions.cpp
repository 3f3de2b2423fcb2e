#include "EditorOptions.h"

#include <cstring>

EditorOptions ParseEditorOptions(int argc, char** argv)
{
    EditorOptions options;
    options.rest.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            options.action = EditorOptions::help;
            return options;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            options.action = EditorOptions::version;
            return options;
        }
        // The options that name a file after them.
        std::string* file = std::strcmp(argv[i], "--record") == 0  ? &options.recordPath
                            : std::strcmp(argv[i], "--hilfe") == 0 ? &options.helpPath
                                                                   : nullptr;
        if (file) {
            if (i + 1 >= argc || !*argv[i + 1]) {
                options.action = EditorOptions::usage;
                options.problem = std::string(argv[i]) + " braucht eine DATEI";
                return options;
            }
            *file = argv[++i];
            continue;
        }
        options.rest.push_back(argv[i]);
    }
    // The steps belong to one picture: the one named first.
    if (!options.recordPath.empty() && options.rest.size() < 2) {
        options.action = EditorOptions::usage;
        options.problem = "--record braucht ein BILD";
    } else if (!options.helpPath.empty()) {
        const bool alone = options.rest.size() < 2 && options.recordPath.empty();
        options.action = alone ? EditorOptions::helpWindow : EditorOptions::usage;
        options.problem = alone ? "" : "--hilfe zeigt nur die Hilfe, ohne BILD";
    }
    options.rest.push_back(nullptr);
    return options;
}

std::string EditorUsageText(const std::string& name)
{
    return "Aufruf: " + name + " [BILD...]\n"
           "       " + name + " --record DATEI BILD\n"
           "       " + name + " --hilfe DATEI\n"
           "Hilfe: " + name + " --help\n";
}

std::string EditorVersionText(const std::string& name)
{
    return name + " " MORVANE_VERSION "\n";
}

std::string EditorHelpText(const std::string& name)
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
           "    Öffnet jedes BILD (TARGA, BMP, JPEG oder PNG, nach der Endung) in einem\n"
           "    eigenen Fenster zum Verzerren mit der Maus; ein BILD, das sich nicht\n"
           "    öffnen lässt, meldet seinen Fehler, die anderen öffnen trotzdem. /p\n"
           "    druckt BILD und beendet das Programm, /pt druckt es auf dem genannten\n"
           "    Drucker.\n"
           "\n"
           "OPTIONEN\n"
           "    --record DATEI\n"
           "        Zeichnet jeden Schritt, der BILD (das erste, wenn mehrere genannt sind)\n"
           "        verändert, in DATEI auf: eine Zeile je Schritt in der Schreibweise von\n"
           "        morvane-batch (a:, b:, curve:, scale: und undo), in Bildkoordinaten. Ein\n"
           "        Zug steht als eine Zeile da, eine Reihe von \"Vergrößern\"/\"Verkleinern\"\n"
           "        auf einem Rechteck ebenso. DATEI wird beim Start geleert und nach jedem\n"
           "        Schritt sofort geschrieben; bricht das Programm ab, fehlt kein Schritt.\n"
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
