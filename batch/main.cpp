// morvane-batch: replays the editor's mouse gestures on a picture file.
#include "BatchRun.h"
#include "DocumentTypes.h"
#include "MorvaneDoc.h"
#include "afxmsgbox.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const usageText =
    "Aufruf: morvane-batch [--quality N] [--progressive] EINGABE AUSGABE SCHRITT...\n"
    "Hilfe: morvane-batch --help\n";

const char* const helpText =
    "NAME\n"
    "    morvane-batch - Verzerrungen des Bildeditors ohne Fenster wiederholen\n"
    "\n"
    "AUFRUF\n"
    "    morvane-batch [--quality N] [--progressive] EINGABE AUSGABE SCHRITT...\n"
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
    "    TARGA.\n"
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
    "\n"
    "OPTIONEN\n"
    "    --quality N     JPEG-Qualität 0 bis 100 (Vorgabe 80)\n"
    "    --progressive   progressives JPEG schreiben\n"
    "    --help          diese Hilfe\n"
    "\n"
    "RÜCKGABEWERT\n"
    "    0 Erfolg; 1 EINGABE abgelehnt oder AUSGABE nicht geschrieben (die Meldung\n"
    "    steht auf der Standardfehlerausgabe, AUSGABE bleibt unberührt);\n"
    "    2 fehlerhafter Aufruf.\n"
    "\n"
    "BEISPIEL\n"
    "    morvane-batch Test.jpg verzerrt.bmp a:400,300,460,260 scale:100,100,300,250,++\n";

int usage(const std::string& problem)
{
    std::fprintf(stderr, "morvane-batch: %s\n%s", problem.c_str(), usageText);
    return 2;
}

bool parseQuality(const char* text, int& quality)
{
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 0 || value > 100)
        return false;
    quality = static_cast<int>(value);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    JpegSaveOptions options{80, FALSE};
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        const std::string option = argv[i];
        if (option == "--help") {
            std::fputs(helpText, stdout);
            return 0;
        }
        if (option == "--progressive") {
            options.progressive = TRUE;
        } else if (option == "--quality") {
            if (i + 1 >= argc || !parseQuality(argv[i + 1], options.quality))
                return usage("--quality braucht eine Zahl von 0 bis 100");
            ++i;
        } else if (option == "--") {
            ++i;
            break;
        } else {
            return usage("unbekannte Option " + option);
        }
    }
    if (argc - i < 3)
        return usage("EINGABE, AUSGABE und mindestens ein SCHRITT fehlen");
    const std::string input = argv[i];
    const std::string output = argv[i + 1];
    std::vector<GestureStep> steps;
    for (int s = i + 2; s < argc; ++s) {
        std::string problem;
        const std::optional<GestureStep> step = ParseGestureStep(argv[s], &problem);
        if (!step)
            return usage(std::string("ungültiger Schritt ") + argv[s] + " (" + problem + ")");
        steps.push_back(*step);
    }

    // Whatever the editor would show in a message box goes to standard error.
    AfxSetMessageBoxHandler([](const MessageBoxRequest& request) {
        std::fprintf(stderr, "%s\n", request.text.c_str());
        return AfxDefaultButton(request.style);
    });

    // A JPEG is saved with the settings of the command line, where the editor
    // would ask for them.
    CMorvaneDocJpg::SetSaveHandler([&options](CMorvaneDocJpg& jpeg, const char* path) {
        return jpeg.SaveJpeg(path, options);
    });

    std::unique_ptr<CMorvaneDoc> doc = CreateDocumentOfType(DocumentTypeOfPath(input));
    if (!doc->OnOpenDocument(input.c_str()))
        return 1;
    BatchRunner runner(*doc);
    for (const GestureStep& step : steps)
        runner.Run(step);

    std::unique_ptr<CMorvaneDoc> target = CreateDocumentOfType(DocumentTypeOfPath(output));
    target->TakePictureFrom(*doc);
    return target->OnSaveDocument(output.c_str()) ? 0 : 1;
}
