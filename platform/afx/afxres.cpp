#include "afxres.h"

ResourceTable& AfxResources()
{
    static ResourceTable table;
    return table;
}

std::string AfxLoadString(UINT nID)
{
    const auto& strings = AfxResources().strings;
    const auto it = strings.find(nID);
    return it == strings.end() ? std::string() : it->second;
}

std::string AfxExtractSubString(const std::string& text, int n, char separator)
{
    std::size_t from = 0;
    for (int i = 0; i < n; ++i) {
        from = text.find(separator, from);
        if (from == std::string::npos)
            return {};
        ++from;
    }
    const std::size_t to = text.find(separator, from);
    return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}
