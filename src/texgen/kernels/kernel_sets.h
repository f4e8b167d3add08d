// kernel_sets.h - the kernels each table of kernels.h is made of (select.cpp):
// each one's plain build (*_plain.cpp) and wide build (*_wide.cpp, x86-64 only).
#pragma once

#include "kernels.h"

MapChannelsKernel MapChannelsPlain, MapChannelsWide;
CombineMappedKernel CombineMappedPlain, CombineMappedWide;
PickKernel PickPlain, PickWide;
AddWeightedKernel AddWeightedPlain, AddWeightedWide;
MulScaledKernel MulScaledPlain, MulScaledWide;
SineChainsKernel SineChainsPlain, SineChainsWide;
ChangeHsvLanesKernel ChangeHsvLanes;
BlendRunKernel BlendRunPlain, BlendRunWide;
Rows3x3Kernel SharpenRowsPlain, SharpenRowsWide;
Rows3x3Kernel EmbossRowsPlain, EmbossRowsWide;
Rows3x3Kernel MedianRowsPlain, MedianRowsWide;
EmbossLevelsKernel EmbossLevelsPlain, EmbossLevelsWide;
MandelRowKernel MandelRowPlain, MandelRowWide;
