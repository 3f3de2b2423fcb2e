// The framework's help viewer. A help file is German text in topics: a line
// "[ID] Title" starts the topic of a command or resource id (0 is the
// contents), the lines after it are its text, blank lines part paragraphs,
// and lines starting with "#" are comments.
#pragma once

#include "afxtypes.h"

#include <string>
#include <vector>

struct HelpTopic {
    UINT id = 0;
    std::string title;
    std::string text;
};

// The topics of a help file; empty when it cannot be read.
std::vector<HelpTopic> AfxReadHelpFile(const std::string& path);
// The topic to show for an id: its own, else the contents, else the first.
const HelpTopic* AfxFindHelpTopic(const std::vector<HelpTopic>& topics, UINT id);
// The help file of a program: beside it under its name ("/opt/x/morvane" has
// "/opt/x/morvane.hlp"). Where that file is missing and the program lies in a
// "bin" folder, as a packaged one does, the help is looked for in the data
// folder of the same prefix instead ("/usr/bin/morvane" has
// "/usr/share/morvane/morvane.hlp"). Either way the path depends only on
// where the program is, never on where it was built.
std::string AfxHelpFilePathFor(const std::string& programPath);
// Shows the help viewer at a topic (the default help handler).
void AfxHelpViewer(const std::string& helpFile, UINT topic);
