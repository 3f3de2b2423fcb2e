// Resource ids of Setup.
#pragma once

constexpr int IDD_WELCOME = 101;
constexpr int IDD_DIRECTORY = 102;
constexpr int IDD_COPYING = 103;

constexpr int IDC_DIRECTORY = 1000;
constexpr int IDC_PROMPT = 1001;
constexpr int IDC_NOTE = 1002;
constexpr int IDC_LICENSE = 1003;
constexpr int IDC_STATIC = -1;

constexpr int IDI_SETUP = 101;
constexpr int IDI_FOLDER = 110;
