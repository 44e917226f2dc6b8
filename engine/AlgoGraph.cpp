/*
 * Formats a routing graph as text: its edges in bit order as source>dest with one-based operator
 * numbers, or "no edges", then " | carriers" with the heard operators or " none", then the 16-bit
 * code in hex.
 */
#include "engine/AlgoGraph.h"

#include <cstdio>

namespace tarnwick::dsp {

std::string describe(AlgoGraph graph) {
    std::string text;
    for (int e = 0; e < kNumEdges; ++e) {
        if (!graph.hasEdge(e)) continue;
        if (!text.empty()) text += ' ';
        text += static_cast<char>('1' + kEdges[static_cast<unsigned>(e)].source);
        text += '>';
        text += static_cast<char>('1' + kEdges[static_cast<unsigned>(e)].dest);
    }
    if (text.empty()) text = "no edges";
    text += " | carriers";
    bool any = false;
    for (int op = 0; op < kNumOperators; ++op) {
        if (!graph.isCarrier(op)) continue;
        text += ' ';
        text += static_cast<char>('1' + op);
        any = true;
    }
    if (!any) text += " none";
    char code[16];
    // code() keeps only bits 0..5 and 8..11, so at most " (0xF3F)" plus its terminator is written.
    std::snprintf(code, sizeof(code), " (0x%X)", static_cast<unsigned>(graph.code()));
    text += code;
    return text;
}

}  // namespace tarnwick::dsp
