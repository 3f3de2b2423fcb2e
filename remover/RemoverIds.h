// Resource ids of Remover.
#pragma once

constexpr int IDD_REMOVING = 102;
constexpr int IDC_STATIC = -1;
constexpr int IDI_REMOVER = 101;
