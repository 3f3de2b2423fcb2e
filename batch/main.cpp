// morvane-batch: replays the editor's mouse gestures on a picture file.
#include "BatchArguments.h"
#include "BatchProgress.h"
#include "DocumentTypes.h"
#include "EditorText.h"
#include "MorvaneDoc.h"
#include "StepReplay.h"
#include "afxmsgbox.h"
#include "afxservices.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <unistd.h>

namespace {

// How long a run goes before its progress shows: a second, or as many
// milliseconds as MORVANE_BATCH_PROGRESS_AFTER_MS says (tests, which cannot
// rely on how long a run takes).
std::chrono::milliseconds progressDelay()
{
    const char* given = std::getenv("MORVANE_BATCH_PROGRESS_AFTER_MS");
    const std::string_view digits = given ? given : "";
    unsigned milliseconds = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), milliseconds);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return std::chrono::seconds(1);
    return std::chrono::milliseconds(milliseconds);
}

// Opens the input, replays the steps and saves the output; the exit code.
int runBatch(const BatchArguments& arguments)
{
    BatchProgress progress(STDERR_FILENO, progressDelay());
    // Whatever the editor would show in a message box goes to standard error.
    struct TextOnStandardError : AfxServicesOverride {
        explicit TextOnStandardError(BatchProgress& progress) : m_progress(progress) {}
        int ShowMessageBox(const MessageBoxRequest& request) override
        {
            m_progress.Print(request.text);
            return AfxDefaultButton(request.style);
        }
        BatchProgress& m_progress;
    } messages(progress);

    // A missing folder is told as such, before the input is read for nothing.
    const std::filesystem::path folder = std::filesystem::path(arguments.output).parent_path();
    std::error_code error;
    if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
        progress.Print(EditorText::OutputFolderMissing(folder.string()));
        return 1;
    }

    progress.SetPhase(EditorText::BatchLoading(arguments.input));
    std::unique_ptr<CMorvaneDoc> doc = CreateDocumentOfType(DocumentTypeOfFile(arguments.input));
    if (!doc->OnOpenDocument(arguments.input.c_str()))
        return 1;
    // What the editor's status bar would say of a fault read past.
    if (!doc->GetLoadWarning().empty())
        progress.Print(doc->GetLoadWarning());
    // No one goes back here: the steps' pixels need no keeping.
    doc->GetStepStates().StopKeeping();
    StepReplayer runner(*doc);
    runner.SetSmooth(arguments.smooth);
    for (std::size_t s = 0; s < arguments.steps.size(); ++s) {
        progress.SetPhase(EditorText::BatchStep(s + 1, arguments.steps.size()));
        runner.Run(arguments.steps[s]);
    }

    progress.SetPhase(EditorText::BatchSaving(arguments.output));
    std::unique_ptr<CMorvaneDoc> target = CreateDocumentOfType(DocumentTypeOfPath(arguments.output));
    // A JPEG is saved with the settings of the command line, where the editor
    // would ask for them.
    if (auto* jpeg = dynamic_cast<CMorvaneDocJpg*>(target.get())) {
        const JpegSaveOptions options = arguments.jpeg;
        jpeg->SetSaveHandler([options](CMorvaneDocJpg& doc, const char* path) { return doc.SaveJpeg(path, options); });
    }
    target->TakePictureFrom(*doc);
    return target->OnSaveDocument(arguments.output.c_str()) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const BatchCall call = ParseBatchArguments(argc, argv);
    return call.arguments ? runBatch(*call.arguments) : call.exitCode;
}
