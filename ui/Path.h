/*
 * Records an outline as a flat list of commands that the canvas replays in order. Each command
 * keeps three points, but only those its op uses carry meaning.
 */
#pragma once
#include <vector>

#include "ui/Geometry.h"

namespace ui {

// An outline made of moves, lines, quadratic and cubic curves; filled or stroked by the canvas.
class Path {
public:
    enum class Op { Move, Line, Quadratic, Cubic, Close };
    // Move and Line use p1. Quadratic uses p1 as its control and p2 as its end. Cubic uses p1 and
    // p2 as controls and p3 as its end. Close uses none of them.
    struct Command {
        Op op;
        Point p1;
        Point p2;
        Point p3;
    };

    void moveTo(float x, float y) { commands.push_back({Op::Move, {x, y}, {}, {}}); }
    void lineTo(float x, float y) { commands.push_back({Op::Line, {x, y}, {}, {}}); }
    void quadraticTo(float cx, float cy, float x, float y) {
        commands.push_back({Op::Quadratic, {cx, cy}, {x, y}, {}});
    }
    void cubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y) {
        commands.push_back({Op::Cubic, {c1x, c1y}, {c2x, c2y}, {x, y}});
    }
    void close() { commands.push_back({Op::Close, {}, {}, {}}); }
    // Leaves the path empty, so the next command starts a new outline.
    void clear() { commands.clear(); }
    bool isEmpty() const { return commands.empty(); }
    const std::vector<Command>& data() const { return commands; }

private:
    std::vector<Command> commands;
};

}  // namespace ui
