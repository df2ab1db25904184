#!/usr/bin/env python3
"""Writes assets/templates/settings.json: the "Settings menu" template, the
in-battle settings screen with its four tabs. A scene offers the menu with
one line, {"template": "Settings menu"}, and opens it with a button bound to
"Settings menu" / Settings / openSettingsMenu. Two-player scenes set the
override {"Settings": {"multiplayer": true}} so that the menu does not pause.

Run it again after changing it."""
import json
import os

GOLD = [1, 0.84, 0.25, 1]
WINDOW = [0.09, 0.11, 0.15, 0.97]
ROW = [1, 1, 1, 0.04]
TAB = [0.2, 0.24, 0.32, 1]
TAB_ON = [0.93, 0.78, 0.3, 1]
FIELD = [0.93, 0.92, 0.88, 1]
TEXT = [0.92, 0.92, 0.95, 1]
DIM = [0.62, 0.65, 0.72, 1]
ACCENT = [0.35, 0.65, 0.95, 1]

WINDOW_W, WINDOW_H = 820, 560
BODY_TOP = -150       # first row, from the window's top
ROW_H, ROW_GAP = 44, 10


def rect(amin, amax, pos, size, pivot=None, raycast=None):
    r = {"type": "UiRect", "anchorMin": amin, "anchorMax": amax, "anchoredPosition": pos, "sizeDelta": size}
    r["pivot"] = pivot if pivot else [(amin[0] + amax[0]) / 2, (amin[1] + amax[1]) / 2]
    if raycast is not None:
        r["raycastTarget"] = raycast
    return r


def obj(name, *components, children=None, active=True):
    o = {"name": name, "components": list(components)}
    if children:
        o["children"] = children
    if not active:
        o["active"] = False
    return o


def text(s, size=18, color=TEXT, align="left", valign="middle", bold=False):
    t = {"type": "Text", "text": s, "fontSize": size, "color": color, "align": align, "verticalAlign": valign}
    if bold:
        t["bold"] = True
    return t


def call(op, arg_type=None):
    b = {"target": "Settings menu", "component": "Settings", "op": op}
    if arg_type:
        b["argType"] = arg_type
    return b


def button(name, caption, pos, size, op, color=FIELD, text_color=(0.1, 0.1, 0.12, 1), font=18, amin=(0.5, 1),
           pivot=(0.5, 1)):
    return obj(name, rect(list(amin), list(amin), pos, size, pivot=list(pivot)), {"type": "Image", "color": color},
               {"type": "Button", "onClick": [call(op)]},
               children=[obj("Text", rect([0, 0], [1, 1], [0, 0], [0, 0], raycast=False),
                             text(caption, font, list(text_color), align="center", bold=True))])


def row(i, caption, widget, hint=""):
    """A labelled row of a tab: caption on the left, widget on the right."""
    y = BODY_TOP - i * (ROW_H + ROW_GAP)
    children = [obj("Caption", rect([0, 0], [0, 1], [24, 0], [300, 0], pivot=[0, 0.5], raycast=False),
                    text(caption, 19, TEXT, bold=True))]
    if hint:
        children.append(obj("Hint", rect([0, 0], [0, 1], [24, -15], [330, 0], pivot=[0, 0.5], raycast=False),
                            text(hint, 13, DIM)))
        children[0]["components"][0]["anchoredPosition"] = [24, 7]
    children.append(widget)
    return obj(f"{caption} row", rect([0, 1], [1, 1], [0, y], [-48, ROW_H], pivot=[0.5, 1], raycast=False),
               {"type": "Image", "color": ROW}, children=children)


def dropdown(name, options, op, value=0):
    return obj(name, rect([1, 0.5], [1, 0.5], [-12, 0], [300, 34], pivot=[1, 0.5]),
               {"type": "Image", "color": FIELD},
               {"type": "Dropdown", "options": options, "value": value, "onValueChanged": [call(op, "value")]})


def slider(name, lo, hi, value, op, whole=False):
    return obj(name, rect([1, 0.5], [1, 0.5], [-92, 0], [240, 22], pivot=[1, 0.5]),
               {"type": "Slider", "minValue": lo, "maxValue": hi, "value": value, "wholeNumbers": whole,
                "onValueChanged": [call(op)]},
               children=[
                   obj("Background", rect([0, 0.25], [1, 0.75], [0, 0], [0, 0], raycast=False),
                       {"type": "Image", "color": [0.25, 0.28, 0.35, 1], "sprite": "rounded"}),
                   obj("Fill", rect([0, 0.25], [1, 0.75], [0, 0], [0, 0], pivot=[0, 0.5], raycast=False),
                       {"type": "Image", "color": ACCENT, "sprite": "rounded"}),
                   obj("Handle", rect([0, 0.5], [0, 0.5], [0, 0], [24, 24], raycast=False),
                       {"type": "Image", "color": [1, 1, 1, 1], "sprite": "knob"}),
                   obj("Value", rect([1, 0.5], [1, 0.5], [12, 0], [68, 30], pivot=[0, 0.5], raycast=False),
                       text("", 18, GOLD, align="right", bold=True)),
               ])


def tab_panel(name, index, rows):
    # The panel carries its tab's highlight, so the lit tab follows the shown panel.
    marker = obj("Selected tab", rect([0, 1], [0, 1], [24 + index * 196, -104], [188, 4], pivot=[0, 1], raycast=False),
                 {"type": "Image", "color": TAB_ON})
    # Every tab is shown in the data; the menu hides all but the first at start.
    return obj(name, rect([0, 0], [1, 1], [0, 0], [0, 0], raycast=False), children=[marker] + rows)


def settings_menu():
    general = tab_panel("General panel", 0, [
        row(0, "Quality", dropdown("Quality dropdown", ["Low", "Medium", "High", "Ultra"], "SetQuality", 2),
            "a base; the choices below stay in force"),
        row(1, "Anti-aliasing", dropdown("Anti-aliasing dropdown", ["Off", "2x", "4x", "8x"], "AntiAliasing", 2),
            "smooths the edges of troops and walls"),
        row(2, "Vertical sync", dropdown("Vertical sync dropdown", ["Off", "Every frame", "Every second frame"],
                                         "VSync", 1), "waits for the screen: no tearing"),
        row(3, "Texture quality", dropdown("Texture quality dropdown", ["Full", "Half", "Quarter", "Eighth"],
                                           "TextureQuality"), "lower saves video memory"),
        row(4, "Anisotropic filtering", dropdown("Anisotropic filtering dropdown",
                                                 ["Off", "Per texture", "Forced on"], "SetAnisotropicFiltering", 1),
            "keeps the far ground sharp"),
        row(5, "Blend weights", dropdown("Blend weights dropdown", ["1 bone", "2 bones", "4 bones"],
                                         "SetBlendWeights"), "remembered; the troops here are rigid"),
    ])
    sound = tab_panel("Music panel", 1, [
        row(0, "Master volume", slider("Volume slider", 0, 1, 1, "SetVolume"), "every sound of the game"),
        row(1, "Sound", obj("Mute button", rect([1, 0.5], [1, 0.5], [-12, 0], [160, 34], pivot=[1, 0.5]),
                            {"type": "Image", "color": [0.8, 0.35, 0.3, 1]},
                            {"type": "Button", "onClick": [call("Mute")]},
                            children=[obj("Text", rect([0, 0], [1, 1], [0, 0], [0, 0], raycast=False),
                                          text("Mute", 18, [1, 1, 1, 1], align="center", bold=True))]),
            "silences everything; drag the slider to bring it back"),
    ])
    lighting = tab_panel("Lighting panel", 2, [
        row(0, "Brightness", slider("Brightness slider", 0.1, 1, 0.42, "SetAmbientLight"), "light in the shadows"),
        row(1, "Shadow distance", slider("Shadow distance slider", 0, 200, 120, "SetShadowDistance"),
            "how far from the camera shadows reach; 0: none"),
        row(2, "Shadow cascades", dropdown("Shadow cascades dropdown", ["One map", "Two cascades", "Four cascades"],
                                           "SetShadowCascades", 1), "more: sharper shadows near the camera"),
        row(3, "Shadow projection", dropdown("Shadow projection dropdown", ["Close fit", "Stable fit"],
                                             "SetShadowProjection", 1), "stable: no shimmer as the camera moves"),
    ])
    camera = tab_panel("Camera panel", 3, [
        row(0, "Move speed", slider("Camera move speed slider", 5, 60, 25, "SetCamMoveSpeed"), "W A S D"),
        row(1, "Zoom speed", slider("Camera zoom speed slider", 200, 3000, 1200, "SetCamZoomSpeed"), "mouse wheel"),
        row(2, "Turn sensitivity", slider("Camera sensitivity slider", 50, 600, 300, "SetCamMouseSensitivity"),
            "middle mouse button"),
        row(3, "Tilt limit", slider("Camera clamp angle slider", 30, 89, 80, "SetCamClampAngle", whole=True),
            "how far the camera looks up and down"),
    ])
    tabs = [button(f"{name} tab", name, [24 + i * 196 + 94, -60], [188, 44], op, color=TAB, text_color=TEXT, font=19,
                   amin=(0, 1))
            for i, (name, op) in enumerate([("General", "GeneralPanelActive"), ("Sound", "MusicPanelActive"),
                                            ("Lighting", "LightningPanelActive"), ("Camera", "CameraPanelActive")])]
    window = obj("Settings window", rect([0.5, 0.5], [0.5, 0.5], [0, 0], [WINDOW_W, WINDOW_H]),
                 {"type": "Image", "color": WINDOW},
                 {"type": "Outline", "effectColor": [0.93, 0.78, 0.3, 0.8], "effectDistance": [2, -2]},
                 children=[
                     obj("Settings title", rect([0, 1], [1, 1], [0, -10], [0, 44], pivot=[0.5, 1], raycast=False),
                         text("Settings", 30, GOLD, align="center", bold=True)),
                     obj("Settings close", rect([1, 1], [1, 1], [-12, -12], [36, 36], pivot=[1, 1]),
                         {"type": "Image", "color": [0.8, 0.35, 0.3, 1], "sprite": "close icon"},
                         {"type": "Button", "onClick": [call("closeSettingsMenu")]}),
                 ] + tabs + [general, sound, lighting, camera] + [
                     obj("Settings note", rect([0, 0], [1, 0], [24, 30], [-48, 24], pivot=[0.5, 0], raycast=False),
                         text("Changes apply at once and are remembered.   Esc closes.", 14, DIM)),
                     button("Settings done", "Done", [-24, 24], [150, 44], "closeSettingsMenu", color=[0.3, 0.75, 0.3, 1],
                            amin=(1, 0), pivot=(1, 0)),
                 ])
    content = obj("Settings menu content", rect([0, 0], [1, 1], [0, 0], [0, 0]), {"type": "Image", "color": [0, 0, 0, 0.55]},
                  children=[window])
    behaviour = {
        "type": "Settings",
        "qualityDropdown": "Quality dropdown", "antiAliasingDropdown": "Anti-aliasing dropdown",
        "VsyncDropdown": "Vertical sync dropdown", "textureQualityDropdown": "Texture quality dropdown",
        "blendWeightsDropdown": "Blend weights dropdown",
        "anisotropicFilteringDropdown": "Anisotropic filtering dropdown",
        "shadowCascadesDropdown": "Shadow cascades dropdown", "shadowProjectionDropdown": "Shadow projection dropdown",
        "brightnessSlider": "Brightness slider", "volumeSlider": "Volume slider",
        "shadowDistanceSlider": "Shadow distance slider", "camMoveSpeedSlider": "Camera move speed slider",
        "camZoomSpeedSlider": "Camera zoom speed slider", "camMouseSensitivitySlider": "Camera sensitivity slider",
        "camClampAngleSlider": "Camera clamp angle slider",
    }
    return obj("Settings menu", {"type": "Canvas", "referenceHeight": 720, "sortOrder": 20}, behaviour,
               children=[content])


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = os.path.join(here, "..", "assets", "templates", "settings.json")
    with open(path, "w") as f:
        json.dump({"templates": {"Settings menu": settings_menu()}}, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
