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
// Shows the help viewer at a topic (the default help handler).
void AfxHelpViewer(const std::string& helpFile, UINT topic);
