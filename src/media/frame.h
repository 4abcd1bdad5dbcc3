#pragma once

// The picture a preset makes: a fixed frame the picture is fitted into with black bars, or a box
// the picture is brought inside.
struct Frame
{
    enum class Fit {
        Padded, // exactly width×height: the picture fitted inside, centred on black bars
        Inside, // at most width×height for a landscape picture; an upright one at most width tall
    };
    Fit fit = Fit::Inside;
    int width = 0;
    int height = 0;
};
