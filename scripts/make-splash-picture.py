#!/usr/bin/env python3
"""Draws the splash picture, src/resources/images/Splash.png, with ImageMagick.

The picture is the project's own: a dark stage lit from above, the program's
name, and two traces of a signal in the program's input and "on" colours. It
is 700 x 467 pixels without an alpha channel; the splash screen shows it at
600 x 400 and writes the version and the maker's notice over the dark band at
its foot. Run again only to change the picture; the build embeds the file.
"""
import math
import pathlib
import subprocess

WIDTH, HEIGHT = 700, 467
OUT = pathlib.Path(__file__).resolve().parent.parent / "src/resources/images/Splash.png"


def trace(phase, amplitude, centre):
    points = []
    for x in range(0, WIDTH + 1, 4):
        t = x / WIDTH
        envelope = 0.25 + 0.75 * math.sin(math.pi * t) ** 2
        y = centre + amplitude * envelope * (math.sin(2 * math.pi * 5 * t + phase)
                                             + 0.35 * math.sin(2 * math.pi * 13 * t + 2 * phase))
        points.append(f"{x},{y:.1f}")
    return " ".join(points)


def main():
    green, blue = "#99eb3f", "#25a7fc"
    command = [
        "convert", "-size", f"{WIDTH}x{HEIGHT}", "gradient:#12222e-#040608",
        # the light from above
        "(", "-size", f"{WIDTH}x{HEIGHT}", "xc:black", "-fill", "#2c4a5e",
        "-draw", f"polygon 300,0 400,0 {WIDTH - 60},{HEIGHT} 60,{HEIGHT}", "-blur", "0x40", ")",
        "-compose", "screen", "-composite",
        # the signal, with a glow under each trace
        "(", "-size", f"{WIDTH}x{HEIGHT}", "xc:black", "-fill", "none", "-strokewidth", "7",
        "-stroke", blue, "-draw", f"polyline {trace(0.6, 26, 300)}",
        "-stroke", green, "-draw", f"polyline {trace(0.0, 34, 300)}", "-blur", "0x8", ")",
        "-compose", "screen", "-composite",
        "-fill", "none", "-strokewidth", "2",
        "-stroke", blue, "-draw", f"polyline {trace(0.6, 26, 300)}",
        "-stroke", green, "-draw", f"polyline {trace(0.0, 34, 300)}",
        # the name and what it is for
        "-stroke", "none", "-font", "DejaVu-Sans-Bold", "-pointsize", "86", "-fill", "white",
        "-gravity", "north", "-annotate", "+0+92", "Kestrum",
        "-font", "DejaVu-Sans", "-pointsize", "23", "-fill", "#c9d7e1",
        "-annotate", "+0+200", "live audio for the stage",
        # the band the labels are written on
        "-gravity", "northwest", "-fill", "#080c10", "-draw", f"rectangle 0,412 {WIDTH},{HEIGHT}",
        "-fill", "#1d3140", "-draw", f"rectangle 0,410 {WIDTH},411",
        "-alpha", "off", "-depth", "8", "-type", "TrueColor", "-define", "png:color-type=2", "-strip",
        str(OUT),
    ]
    subprocess.run(command, check=True)


if __name__ == "__main__":
    main()
