// Test support: a scripted stand-in for the user in front of message boxes.
#pragma once

#include "afxmsgbox.h"
#include "afxservices.h"

#include <deque>
#include <thread>
#include <vector>

// While alive, every AfxMessageBox is recorded and answered from a queue of
// buttons (the box's first button once the queue is empty).
class ScriptedMessageBoxes : public AfxServicesOverride {
public:
    int ShowMessageBox(const MessageBoxRequest& request) override
    {
        shown.push_back(request);
        threads.push_back(std::this_thread::get_id());
        if (answers.empty())
            return AfxDefaultButton(request.style);
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::vector<std::string> texts() const
    {
        std::vector<std::string> result;
        for (const MessageBoxRequest& r : shown)
            result.push_back(r.text);
        return result;
    }

    std::vector<MessageBoxRequest> shown;
    std::vector<std::thread::id> threads;  // where each was shown
    std::deque<int> answers;
};
