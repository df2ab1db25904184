#!/usr/bin/env python3
"""Writes the menu scenes: assets/scenes/main_menu.json (build index 0),
level_selection.json (2) and campaign_complete.json (23).

Run it again after changing it, then scripts/make_levels.py, which lists
every scene in assets/scenes/scenes.json."""
import json
import os

GOLD = [1, 0.84, 0.25, 1]
INK = [0.1, 0.1, 0.12, 1]
PANEL_TOP = [0.16, 0.19, 0.27, 0.94]
PANEL_BOTTOM = [0.06, 0.07, 0.11, 0.94]
LEVELS = 20

# The scene helpers and the level names are the level generator's.
from make_levels import TITLES, image, obj, rect, text


def gradient(top, bottom, offset=0, horizontal=False):
    return {"type": "Gradient", "GradientType": 1 if horizontal else 0, "Offset": offset,
            "StartColor": list(top), "EndColor": list(bottom)}


def label(name, s, size=16, color=(1, 1, 1, 1), **k):
    return obj(name, rect([0, 0], [1, 1], [0, 0], [0, 0], raycast=False), text(s, size, color, **k))


def binding(target, component, op):
    return {"target": target, "component": component, "op": op}


def button(name, caption, amin, amax, pos, size, on_click, top=(0.98, 0.95, 0.86, 1), bottom=(0.78, 0.72, 0.58, 1),
           text_color=INK, font=22, pivot=None, children=()):
    # White image, the gradient gives the colour; the button tints it on hover and press.
    return obj(name, rect(amin, amax, pos, size, pivot=pivot), image([1, 1, 1, 1]), gradient(top, bottom),
               {"type": "Button", "onClick": on_click},
               children=[label(name + " text", caption, font, text_color, bold=True)] + list(children))


def camera(position, rotation, sky):
    return obj("Main Camera", {"type": "Camera", "fieldOfView": 50, "farClip": 400, "background": sky},
               tag="MainCamera", position=position, rotation=rotation)


def sun():
    return obj("Sun", {"type": "Light", "lightType": "directional", "intensity": 1.2, "color": [1, 0.95, 0.85, 1],
                       "shadows": True}, rotation=[45, -40, 0])


def mesh(name, kind, color, size, position, rotation=(0, 0, 0), *more):
    return obj(name, {"type": "MeshRenderer", "mesh": kind, "color": color, "size": size}, *more,
               position=position, rotation=list(rotation))


def scenery():
    """The meadow behind the main menu: a castle on a slow turntable among trees and rocks."""
    trees = [mesh(f"Tree {i}", "tree", [0.2, 0.45, 0.18, 1], [2, 2, 2], [x, 0, z], (0, i * 47 % 360, 0))
             for i, (x, z) in enumerate([(-16, 10), (-22, 2), (-12, 20), (18, 12), (24, 4), (14, 24), (-28, 18),
                                         (30, 20), (-6, 30), (8, 34)])]
    rocks = [mesh(f"Rock {i}", "rock", [0.5, 0.5, 0.52, 1], [2.4, 1.4, 2], [x, 0, z], (0, r, 0))
             for i, (x, z, r) in enumerate([(-9, 2, 20), (10, -1, 110), (5, 8, 70)])]
    turntable = obj("Turntable", {"type": "SimpleRotation", "speed": 9}, position=[9, 0, 22], children=[
        mesh("Castle", "castle", [0.35, 0.5, 0.85, 1], [1.3, 1.3, 1.3], [0, 0, 0]),
        mesh("Gate", "castle_gate", [0.45, 0.42, 0.4, 1], [1, 1, 1], [0, 0, -9]),
    ])
    return [mesh("Meadow", "plane", [0.33, 0.55, 0.27, 1], [160, 1, 160], [0, 0, 20]), turntable] + trees + rocks


def music():
    # Listed before the sound, so that a copy that finds the survivor stops its sound from starting.
    return obj("Background music", {"type": "BgSoundScript"},
               {"type": "AudioSource", "clip": "menu music", "loop": True, "playOnAwake": True, "volume": 0.35})


def main_menu():
    menu = binding("Main menu", "MainMenu", "")
    rows = [("Play button", "Play", "Play", (0.55, 0.88, 0.45, 1), (0.22, 0.58, 0.2, 1), 30, 74),
            ("Two players button", "Two players", "TwoPlayers", None, None, 22, 54),
            ("Settings button", "Settings", None, None, None, 22, 54),
            ("More games button", "More games", "MoreGames", None, None, 22, 54),
            ("Feedback button", "Feedback", "FeedBack", None, None, 22, 54),
            ("Quit button", "Quit", "Quit", (0.95, 0.62, 0.55, 1), (0.72, 0.32, 0.26, 1), 22, 54)]
    buttons, y = [], -28
    for name, caption, op, top, bottom, font, h in rows:
        # The settings menu is its own object with its own opening operation.
        b = dict(menu, op=op) if op else binding("Settings menu", "Settings", "openSettingsMenu")
        k = {"top": top, "bottom": bottom} if top else {}
        buttons.append(button(name, caption, [0.5, 1], [0.5, 1], [0, y], [300, h], [b], font=font, pivot=[0.5, 1],
                              **k))
        y -= h + 12
    panel = obj("Menu panel", rect([0, 0.5], [0, 0.5], [70, -78], [360, -y + 16], pivot=[0, 0.5]),
                image([1, 1, 1, 1]), gradient(PANEL_TOP, PANEL_BOTTOM), children=buttons)
    ribbon = obj("Title ribbon", rect([0, 1], [1, 1], [0, -60], [0, 164], pivot=[0.5, 1], raycast=False),
                 image([1, 1, 1, 1]), gradient([0.05, 0.06, 0.1, 0.15], [0.05, 0.06, 0.1, 0.75]))
    title = obj("Title", rect([0.5, 1], [0.5, 1], [0, -64], [900, 110], pivot=[0.5, 1], raycast=False),
                children=[obj("Title shadow", rect([0, 0], [1, 1], [4, -4], [0, 0], raycast=False),
                              text("BANNERFALL", 88, (0, 0, 0, 0.55), bold=True)),
                          obj("Title text", rect([0, 0], [1, 1], [0, 0], [0, 0], raycast=False),
                              text("BANNERFALL", 88, GOLD, bold=True))])
    subtitle = obj("Subtitle", rect([0.5, 1], [0.5, 1], [0, -176], [900, 36], pivot=[0.5, 1], raycast=False),
                   text("Raise your banner. Break their walls.", 24, (1, 0.97, 0.9, 1)))
    footer = obj("Version", rect([1, 0], [1, 0], [-16, 10], [300, 24], pivot=[1, 0], raycast=False),
                 text("Bannerfall 1.0", 15, (1, 1, 1, 0.8), align="right"))
    # A card of the battle controls for newcomers; a key of the battle's own (Z, X or C) puts it away.
    controls = obj("Controls card", rect([1, 0], [1, 0], [-24, 44], [470, 160], pivot=[1, 0]), image([1, 1, 1, 1]),
                   gradient(PANEL_TOP, PANEL_BOTTOM), {"type": "DestroyEffect"},
                   children=[obj("Controls title", rect([0, 1], [1, 1], [0, -8], [0, 30], pivot=[0.5, 1], raycast=False),
                                 text("In battle", 22, GOLD, bold=True)),
                             obj("Controls text", rect([0, 0], [1, 1], [0, -14], [-32, -56], raycast=False),
                                 text("W A S D move the camera, the wheel zooms.\n"
                                      "Space selects units; right-click sends them.\n"
                                      "Z, X or C hides this card.", 16, (1, 0.97, 0.9, 1), align="left"))])
    canvas = obj("Menu canvas", {"type": "Canvas"}, children=[ribbon, title, subtitle, panel, controls, footer])
    objects = [camera([0, 11, -26], [14, 0, 0], [0.55, 0.74, 0.93, 1]), sun()] + scenery() + [
        music(), obj("Main menu", {"type": "MainMenu"}), canvas, {"template": "Settings menu"}]
    return {"name": "Main menu", "objects": objects}


# The strip: three slides across the viewport, the one in front a little larger.
SLIDE_W, SLIDE_H, MARGIN = 300, 270, 30
SLOT = SLIDE_W + 2 * MARGIN


def slide(n):
    sel = "Level selection"
    lock = obj(f"Lock {n}", rect([0, 0], [1, 1], [0, 0], [0, 0], raycast=False), image([0.02, 0.03, 0.06, 0.62]),
               children=[obj(f"Lock icon {n}", rect([0.5, 0.5], [0.5, 0.5], [0, 18], [64, 64], raycast=False),
                             image([0.95, 0.85, 0.55, 1], sprite="lock")),
                         obj(f"Locked text {n}", rect([0, 0.5], [1, 0.5], [0, -38], [0, 30], raycast=False),
                             text("Locked", 20, (1, 0.92, 0.75, 1), bold=True))])
    level_button = obj(f"Level {n}", rect([0, 0], [1, 1], [0, 0], [0, 0]), image([1, 1, 1, 0.02]),
                       {"type": "Button", "enabled": False, "onClick": [binding(sel, "LevelSelection1", f"button{n - 1}")]},
                       children=[lock])
    caption = obj(f"Caption {n}", rect([0, 0], [1, 0], [0, 8], [0, 62], pivot=[0.5, 0], raycast=False),
                  children=[obj(f"Number {n}", rect([0, 0.5], [1, 1], [0, 0], [0, 0], raycast=False),
                                text(f"Level {n}", 24, GOLD, bold=True)),
                            obj(f"Name {n}", rect([0, 0], [1, 0.5], [0, 0], [0, 0], raycast=False),
                                text(TITLES[n - 1].capitalize(), 16, (1, 0.97, 0.9, 1)))])
    thumb = obj(f"Map {n}", rect([0.5, 1], [0.5, 1], [0, -12], [SLIDE_W - 24, SLIDE_H - 90], pivot=[0.5, 1],
                                 raycast=False),
                image([0.05, 0.09, 0.05, 1]), {"type": "LevelThumbnail", "scene": n + 2})
    # Centred on its place in the strip (the slider lays the slides out by their centres).
    return obj(f"Slide {n}", rect([0, 0.5], [0, 0.5], [0, 0], [SLIDE_W, SLIDE_H], pivot=[0.5, 0.5]), image([1, 1, 1, 1]),
               gradient([0.3, 0.34, 0.46, 1], [0.1, 0.11, 0.17, 1]),
               children=[thumb, caption, level_button])


def level_selection():
    slider = binding("Slider", "SliderMenu", "")
    slides = [slide(n) for n in range(1, LEVELS + 1)]
    content = obj("Content", rect([0, 0.5], [0, 0.5], [0, 0], [SLOT * (LEVELS + 2), SLIDE_H], pivot=[0, 0.5]),
                  children=slides)
    view = obj("Scroll view", rect([0.5, 0.5], [0.5, 0.5], [0, 10], [3 * SLOT, SLIDE_H * 1.2]),
               image([0, 0, 0, 0.25]),
               {"type": "ScrollView", "content": "Content", "horizontalScrollbar": "Scrollbar",
                "onDrag": [dict(slider, op="ContentDrag")]},
               children=[content])
    scrollbar = obj("Scrollbar", rect([0.5, 0.5], [0.5, 0.5], [0, -186], [3 * SLOT - 120, 14]),
                    image([0, 0, 0, 0.45]), {"type": "Scrollbar", "value": 0, "size": 0.15},
                    children=[obj("Handle", rect([0, 0], [0, 1], [0, 0], [40, 0]), image(GOLD))])
    arrows = [
        obj("Previous button", rect([0.5, 0.5], [0.5, 0.5], [-(3 * SLOT) / 2 - 50, 10], [64, 64]),
            image([0.98, 0.95, 0.86, 1], sprite="prev"), {"type": "Button", "onClick": [dict(slider, op="PreviousButton")]}),
        obj("Next button", rect([0.5, 0.5], [0.5, 0.5], [(3 * SLOT) / 2 + 50, 10], [64, 64]),
            image([0.98, 0.95, 0.86, 1], sprite="next"), {"type": "Button", "onClick": [dict(slider, op="NextButton")]}),
    ]
    back = button("Back button", "Back", [0, 0], [0, 0], [24, 24], [180, 56],
                  [binding("Level selection", "LevelSelection1", "backbuttton")], pivot=[0, 0])
    title = obj("Title", rect([0.5, 1], [0.5, 1], [0, -70], [900, 70], pivot=[0.5, 1], raycast=False),
                text("Choose your battle", 52, GOLD, bold=True))
    hint = obj("Hint", rect([0.5, 0], [0.5, 0], [0, 60], [900, 28], raycast=False),
               text("Win a level to open the next one. Drag the strip or use the arrows.", 18, (1, 0.97, 0.9, 0.9)))
    loading = obj("Loading", rect([0, 0], [1, 1], [0, 0], [0, 0]), image([0.02, 0.03, 0.06, 0.9]),
                  children=[obj("Loading text", rect([0.5, 0.5], [0.5, 0.5], [0, 0], [600, 80], raycast=False),
                                text("Loading the battlefield...", 40, GOLD, bold=True))], active=False)
    background = obj("Background", rect([0, 0], [1, 1], [0, 0], [0, 0], raycast=False), image([1, 1, 1, 1]),
                     gradient([0.24, 0.36, 0.5, 1], [0.07, 0.1, 0.16, 1]))
    canvas = obj("Selection canvas", {"type": "Canvas"},
                 children=[background, title, view, scrollbar] + arrows + [hint, back, loading])
    level_names = [f"Level {n}" for n in range(1, LEVELS + 1)]
    objects = [
        camera([0, 2, -10], [0, 0, 0], [0.07, 0.1, 0.16, 1]),
        # Every click lands on this wall behind the UI: the level selection clicks on any collider.
        obj("Backdrop", {"type": "BoxCollider", "size": [200, 120, 1]}, position=[0, 2, 20]),
        obj("Level selection", {"type": "LevelSelection1", "levels": level_names, "loading": "Loading",
                                "bsound": "click"}, {"type": "AudioSource"}),
        obj("Slider", {"type": "SliderMenu", "HorizontalScrollBar": "Scrollbar", "Enable_Show_ScrollBar": True,
                       "Background": "", "ScrollContent": "Content",
                       "LevelThumbnails": [f"Slide {n}" for n in range(1, LEVELS + 1)],
                       "Element_Width": SLIDE_W, "Element_Height": SLIDE_H, "Element_Margin": MARGIN,
                       "Element_Scale": 1.12, "Transition_In": 0.2, "Transition_Out": 0.2, "DesktopPlatform": True}),
        music(),
        canvas,
    ]
    return {"name": "Level selection", "objects": objects}


def campaign_complete():
    panel = obj("Closing panel", rect([0.5, 0.5], [0.5, 0.5], [0, -20], [640, 360]), image([1, 1, 1, 1]),
                gradient(PANEL_TOP, PANEL_BOTTOM),
                children=[obj("Title", rect([0, 1], [1, 1], [0, -50], [0, 70], raycast=False),
                              text("Victory!", 56, GOLD, bold=True)),
                          obj("Body", rect([0, 0], [1, 1], [0, 20], [-60, -160], raycast=False),
                              text("All twenty battles are won.\nThe banner flies over every castle.\n"
                                   "Thank you for playing!", 22)),
                          button("Main menu button", "Main menu", [0.5, 0], [0.5, 0], [-130, 36], [240, 60],
                                 [binding("Campaign", "CampaignComplete", "MainMenu")], pivot=[0.5, 0]),
                          button("Rate button", "Rate the game", [0.5, 0], [0.5, 0], [130, 36], [240, 60],
                                 [binding("Campaign", "AdNetwork", "rateUsLink")], pivot=[0.5, 0],
                                 top=(1, 0.92, 0.55, 1), bottom=(0.85, 0.62, 0.2, 1))])
    canvas = obj("Closing canvas", {"type": "Canvas"}, children=[panel])
    objects = [camera([0, 10, -24], [17, 0, 0], [0.93, 0.72, 0.45, 1]), sun()] + scenery() + [
        obj("Campaign", {"type": "CampaignComplete"}, {"type": "AdNetwork"}), canvas]
    return {"name": "Campaign complete", "objects": objects}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    scenes = os.path.join(here, "..", "assets", "scenes")
    for name, scene in [("main_menu.json", main_menu()), ("level_selection.json", level_selection()),
                        ("campaign_complete.json", campaign_complete())]:
        with open(os.path.join(scenes, name), "w") as f:
            json.dump(scene, f, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
