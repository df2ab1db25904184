#!/usr/bin/env python3
"""Writes assets/scenes/level_01.json to level_20.json and the scene list:
the battlefields and HUD of the twenty levels.

The scene files are the data the game loads; this script is how they are
laid out and tuned. Run it again after changing it."""
import json
import math
import os
import random

BLUE = [0.2, 0.4, 0.9, 1]
RED = [0.85, 0.2, 0.15, 1]
PANEL = [0.08, 0.1, 0.14, 0.82]
BUTTON = [0.93, 0.9, 0.82, 1]
GOLD = [1, 0.84, 0.25, 1]


# The campaign, level by level: the field's layout, what is new, and the
# enemy's waves. Coordinates: the player's side is at negative z; the ground
# spans -65 to 65 on both axes.
#
# Each entry: title, what the mission panel says is new, the layout (a function
# below), and the wave groups the spawner draws from (repeats weigh a draw).
CAMPAIGN = [
    ("the first field", "An open meadow. Break the gate, then the castle.",
     "open", ["Enemy soldier", "Enemy squad"]),
    ("archers on the ridge", "A ridge splits the field: take its gap.\nEnemy archers shoot from afar.",
     "ridge", ["Enemy soldier", "Enemy squad", "Enemy archer line"]),
    ("the stone meadow", "Boulders break up your line.",
     "stones", ["Enemy soldier", "Enemy squad", "Enemy archer line"]),
    ("spears at the ford", "A river with two fords. Spearmen hold them well.",
     "fords", ["Enemy squad", "Enemy spear line", "Enemy archer line"]),
    ("the long road", "The castles stand far apart across a wood.\nThe enemy sends waves from two places.",
     "long_road", ["Enemy squad", "Enemy spear line", "Enemy archer line", "Enemy raiders"]),
    ("the war band", "A long ridge makes two roads. War bands of\nsoldiers, archers and gunners take either.",
     "two_roads", ["Enemy war band", "Enemy squad", "Enemy spear line", "Enemy archer line"]),
    ("three gates", "A walled yard with three gates. Each gate must\nfall; the waves come round the walls.",
     "yard3", ["Enemy war band", "Enemy spear line", "Enemy raiders", "Enemy archer line"]),
    ("the grey hills", "The waves take turns: from the front, then down\nthe hills on a flank, straight for your castle.\nLeave it guarded.",
     "flanks", ["Enemy archer line", "Enemy raiders", "Enemy raiders", "Enemy war band", "Enemy archer line"]),
    ("the coven", "Wizards raise skeletons as they come; some\ncome round the woods. Kill them before\ntheir dead swarm you.",
     "woods", ["Enemy coven", "Enemy war band", "Enemy raiders", "Enemy spear line"]),
    ("the mill race", "A mill race with a ford and a bridge;\nthe enemy castle stands off to the side.",
     "mill", ["Enemy war band", "Enemy coven", "Enemy shield wall", "Enemy raiders", "Enemy raiders"]),
    ("iron and powder", "Enemy musket lines outshoot your archers.\nUse the walls; close in behind shields.\nEvery fourth wave comes down your left flank.",
     "cover", ["Enemy raiders", "Enemy musket line", "Enemy shield wall", "Enemy war band", "Enemy musket line",
               "Enemy shield wall"]),
    ("the wide valley", "Your castle in one corner, theirs in the other.\nWaves come down the valley from two sides.",
     "valley", ["Enemy host", "Enemy war band", "Enemy raiders", "Enemy musket line", "Enemy archer line"]),
    ("raiders at dusk", "The front attacks first; then raiders appear\nbehind your flanks. Your castle is their\nonly goal.",
     "dusk", ["Enemy raiders", "Enemy raiders", "Enemy war band", "Enemy shield wall", "Enemy musket line"]),
    ("the old keep", "The keep sits in a walled yard with two gates.\nThe waves leave by the side doors, musket\nlines first.",
     "yard2", ["Enemy host", "Enemy coven", "Enemy shield wall", "Enemy musket line", "Enemy archer line"]),
    ("the twin towers", "Two castles, each behind a gate: both must fall.\nA ridge keeps them apart.",
     "twins", ["Enemy host", "Enemy war band", "Enemy raiders", "Enemy musket line", "Enemy archer line"]),
    ("the last bridge", "One bridge over the river, and raiders who\nforded upstream on your side.",
     "bridge", ["Enemy host", "Enemy shield wall", "Enemy raiders", "Enemy musket line"]),
    ("the burning plain", "Nothing between the armies. A host opens the\nattack; raiders and musket lines come down\nyour left flank.",
     "plain", ["Enemy host", "Enemy host", "Enemy musket line", "Enemy raiders", "Enemy archer line"]),
    ("the king's wall", "A wall across the field with three gates.\nThe waves take turns: round its left end,\nits right, then from behind its centre.",
     "kings_wall", ["Enemy war band", "Enemy shield wall", "Enemy musket line", "Enemy musket line",
                    "Enemy archer line", "Enemy raiders"]),
    ("the dark wood", "A forest with three paths. What comes out of\nthe trees comes close before you see it.",
     "dark_wood", ["Enemy war band", "Enemy coven", "Enemy raiders", "Enemy musket line"]),
    ("the final siege", "Two castles in a walled yard, rivers on its flanks.\nFew waves: they sally from the left gate, then\nthe right, then the centre, into your lines.",
     "siege", ["Enemy host", "Enemy war band", "Enemy shield wall", "Enemy musket line", "Enemy raiders",
               "Enemy coven"]),
]

# The level names, as the level selection shows them.
TITLES = [entry[0] for entry in CAMPAIGN]


# What each wave group would cost the player, in gold: the measure of a level's waves.
GROUP_WORTH = {"Enemy soldier": 50, "Enemy squad": 150, "Enemy archer line": 210, "Enemy spear line": 180,
               "Enemy war band": 290, "Enemy coven": 200, "Enemy raiders": 180, "Enemy shield wall": 410,
               "Enemy musket line": 360, "Enemy host": 590}


# Per level, a factor on the waves' worth, set from scripts/balance: fields that
# favour the enemy (flank spawns, yards, one bridge) get fewer waves, fields
# where one troop type would win alone get more.
PRESSURE = [1.0, 1.0, 0.85, 1.8, 2.4, 1.7, 1.3, 1.0, 1.6, 2.2, 2.5, 2.2, 1.0, 1.4, 1.8, 0.9, 1.15, 1.2, 0.7, 0.5]

# Per level, a factor on the enemy's castle strength, set from scripts/balance
# so that the best army's battle lasts about duration(n): fields that are quick
# to cross or to break get stronger castles.
STRENGTH = [1.0, 1.0, 1.0, 0.65, 0.78, 1.24, 0.7, 1.6, 1.0, 0.44, 1.0, 0.95, 1.42, 1.62, 0.8, 1.3, 1.35, 2.1, 2.8, 3.68]

# Per level, a factor on the player's castle, set from scripts/balance: a field
# whose waves all end at the castle gets a stronger one, a field where they
# rarely reach it a weaker one, so that what is left of it tells how close the
# best battle was.
HOME = [1.0, 1.0, 1.0, 1.0, 1.0, 0.6, 0.87, 1.05, 1.278, 0.42, 1.4, 0.811, 0.823, 1.218, 0.4, 0.707, 0.7, 0.52, 0.927, 0.93]


# Per level, seconds from one wave's release to the next where the usual
# rhythm is not kept: closer waves press the best armies harder, waves further
# apart let a long siege last.
RHYTHM = {6: 17, 7: 10, 9: 16, 10: 9, 11: 17, 12: 15, 13: 33, 14: 24, 15: 17, 16: 26, 19: 44, 20: 80}
# Levels whose wave script is written out here, in release order (it wraps
# round), instead of the level's groups from the lightest to the heaviest.
WAVE_SCRIPT = {
    # The war bands lead, the archers follow: a rush on the gate leaves the castle to them.
    6: ["Enemy war band", "Enemy archer line", "Enemy squad", "Enemy spear line"],
    # A war band first, raiders soon after: an army that only storms the gates loses its castle.
    7: ["Enemy war band", "Enemy spear line", "Enemy raiders", "Enemy archer line"],
    # Level 8 takes its five spawn points in turn: the third wave (raiders) comes
    # down the left hills. It has four waves, so the archers written fifth (down
    # the right) never come; a longer siege lets the raiders on an unguarded
    # castle break it.
    8: ["Enemy archer line", "Enemy raiders", "Enemy raiders", "Enemy war band", "Enemy archer line"],
    11: ["Enemy raiders", "Enemy musket line", "Enemy shield wall", "Enemy war band", "Enemy musket line",
         "Enemy shield wall"],
    12: ["Enemy musket line", "Enemy raiders", "Enemy musket line", "Enemy archer line", "Enemy war band",
         "Enemy host"],
    # Four groups for dusk's four spawn points, taken in turn: the front first,
    # then the raiders from behind both flanks.
    13: ["Enemy war band", "Enemy musket line", "Enemy raiders", "Enemy raiders"],
    # Musket lines lead: they outshoot wizards and their skeletons.
    14: ["Enemy musket line", "Enemy raiders", "Enemy musket line", "Enemy archer line", "Enemy coven",
         "Enemy musket line", "Enemy host"],
    15: ["Enemy musket line", "Enemy raiders", "Enemy musket line", "Enemy archer line", "Enemy war band",
         "Enemy musket line", "Enemy host"],
    16: ["Enemy raiders", "Enemy musket line", "Enemy raiders", "Enemy shield wall"],
    17: ["Enemy host", "Enemy raiders", "Enemy archer line", "Enemy host", "Enemy musket line"],
    18: ["Enemy raiders", "Enemy archer line", "Enemy raiders", "Enemy war band", "Enemy raiders",
         "Enemy musket line"],
}
# Levels whose waves take the spawn points in turn, in the layout's order, and
# not at random.
SPAWNS_IN_TURN = {8, 10, 11, 13, 15, 16, 17, 18, 19, 20}


def duration(n):
    """The battle a level is tuned for, in seconds: 40 on level 1, about four minutes on level 20."""
    return 40 + 10 * (n - 1)


class Layout:
    """Where the castles, gates, walls, woods, rocks and spawn points lie."""

    def __init__(self):
        self.home = [0, 0, -40]
        self.keeps = [[0, 0, 34]]
        self.gates = []      # (position, yaw)
        self.walls = []      # (centre x, centre z, length, yaw, kind): kind "wall", "ridge" or "river"
        self.woods = []      # (centre x, centre z, size x, size z)
        self.rocks = []      # (x, z, yaw)
        self.spawns = [[-14, 0, 30], [14, 0, 30]]

    def yard(self, keep, half, depth, gates):
        # A walled yard around a keep: a front wall with gate gaps, two side walls.
        kx, kz = keep[0], keep[2]
        front = kz - depth
        gaps = sorted(gates)
        edges = [kx - half] + [e for g in gaps for e in (g - 3, g + 3)] + [kx + half]
        for a, b in zip(edges[0::2], edges[1::2]):
            if b - a > 0.5:
                self.walls.append(((a + b) / 2, front, b - a, 0, "wall"))
        for side in (-1, 1):
            self.walls.append((kx + side * half, front + 12, 24, 90, "wall"))
        for g in gaps:
            self.gates.append(([g, 0, front], 180))


def layout(kind, rng):
    L = Layout()
    scatter = lambda k, zlo, zhi: [(rng.randint(-45, 45), rng.randint(zlo, zhi), rng.randint(0, 179))
                                   for _ in range(k)]
    if kind == "open":
        L.gates = [([0, 0, 23], 180)]
        L.rocks = [(-22, 2, 20), (24, -6, 70), (18, 12, 140)]
    elif kind == "ridge":
        L.gates = [([0, 0, 23], 180)]
        L.walls = [(-27, 2, 38, 0, "ridge"), (27, 2, 38, 0, "ridge")]
    elif kind == "stones":
        L.gates = [([-8, 0, 23], 180)]
        L.rocks = [(x, z, r) for x, z, r in scatter(16, -16, 16) if abs(x) > 3 or z > 0]
    elif kind == "fords":
        L.gates = [([0, 0, 23], 180)]
        L.walls = [(-47, 0, 38, 0, "river"), (0, 0, 36, 0, "river"), (47, 0, 38, 0, "river")]
    elif kind == "long_road":
        L.home = [-34, 0, -42]
        L.keeps = [[34, 0, 38]]
        L.gates = [([24, 0, 28], 225)]
        L.woods = [(-2, -2, 18, 14), (-30, 20, 16, 12), (30, -20, 16, 12)]
        L.spawns = [[40, 0, 22], [-10, 0, 52]]  # by the gate, and far up the left: two roads to the castle
    elif kind == "two_roads":
        L.gates = [([0, 0, 24], 180)]
        L.walls = [(0, 0, 40, 90, "ridge")]
        L.spawns = [[-26, 0, 30], [26, 0, 30]]
    elif kind == "yard3":
        L.yard([0, 0, 36], 24, 14, [-14, 0, 14])
        L.spawns = [[-32, 0, 30], [32, 0, 30]]
        L.rocks = scatter(4, -15, 8)
    elif kind == "flanks":
        L.gates = [([0, 0, 23], 180)]
        L.spawns = [[0, 0, 29], [-14, 0, 30], [-50, 0, -6], [14, 0, 30], [50, 0, -6]]  # taken in turn
        L.rocks = scatter(6, -14, 14)
    elif kind == "woods":
        L.gates = [([0, 0, 23], 180)]
        L.woods = [(-26, 4, 22, 14), (26, 4, 22, 14), (0, -16, 10, 6)]
        L.spawns = [[-14, 0, 30], [14, 0, 30], [0, 0, 40], [-50, 0, 8]]
    elif kind == "mill":
        L.keeps = [[22, 0, 36]]
        L.gates = [([22, 0, 25], 180)]
        L.walls = [(-50, 2, 18, 0, "river"), (-7, 2, 48, 0, "river"), (44, 2, 30, 0, "river")]
        L.spawns = [[6, 0, 34], [40, 0, 26], [-28, 0, 34]]
    elif kind == "cover":
        L.gates = [([-10, 0, 24], 180), ([10, 0, 24], 180)]
        L.walls = [(-22, -4, 10, 0, "wall"), (0, 6, 10, 0, "wall"), (22, -4, 10, 0, "wall"),
                   (-12, 14, 8, 30, "wall"), (12, 14, 8, -30, "wall")]
        L.spawns = [[-20, 0, 30], [20, 0, 30], [0, 0, 40], [-54, 0, -16]]  # taken in turn: the fourth on the left flank
    elif kind == "valley":
        L.home = [-38, 0, -38]
        L.keeps = [[38, 0, 36]]
        L.gates = [([28, 0, 27], 225)]
        L.woods = [(-34, 24, 18, 26), (34, -26, 26, 18)]
        L.rocks = scatter(5, -10, 10)
        L.spawns = [[16, 0, 36], [46, 0, 4], [40, 0, 20]]
    elif kind == "dusk":
        L.gates = [([-8, 0, 23], 180), ([8, 0, 23], 180)]
        L.spawns = [[-14, 0, 30], [14, 0, 30], [-52, 0, -30], [52, 0, -30]]
        L.woods = [(-40, -8, 10, 16), (40, -8, 10, 16)]
    elif kind == "yard2":
        L.yard([0, 0, 38], 20, 14, [-9, 9])
        L.spawns = [[-28, 0, 36], [28, 0, 36]]
        L.rocks = scatter(5, -15, 10)
    elif kind == "twins":
        L.keeps = [[-28, 0, 34], [28, 0, 34]]
        L.gates = [([-28, 0, 23], 180), ([28, 0, 23], 180)]
        L.walls = [(0, 10, 44, 90, "ridge")]
        L.spawns = [[-38, 0, 27], [38, 0, 27], [-14, 0, 40], [14, 0, 40]]
    elif kind == "bridge":
        L.gates = [([0, 0, 24], 180)]
        L.walls = [(-34, 4, 60, 0, "river"), (34, 4, 60, 0, "river")]
        L.spawns = [[-52, 0, -20], [-12, 0, 30], [52, 0, -20], [12, 0, 30]]  # taken in turn: raiders ford on the flanks
    elif kind == "plain":
        L.keeps = [[0, 0, 40]]
        L.gates = [([-12, 0, 28], 200), ([12, 0, 28], 160)]
        L.spawns = [[0, 0, 48], [-54, 0, 10], [30, 0, 34]]  # taken in turn: every third wave down the left edge
    elif kind == "kings_wall":
        L.keeps = [[0, 0, 38]]
        gaps = [-20, 0, 20]
        edges = [-50] + [e for g in gaps for e in (g - 3, g + 3)] + [50]
        L.walls = [((a + b) / 2, 14, b - a, 0, "wall") for a, b in zip(edges[0::2], edges[1::2])]
        L.gates = [([g, 0, 14], 180) for g in gaps]
        L.spawns = [[-30, 0, 30], [30, 0, 30], [0, 0, 48]]
    elif kind == "dark_wood":
        L.gates = [([0, 0, 24], 180)]
        L.woods = [(-40, 0, 22, 40), (-14, -2, 14, 30), (14, -2, 14, 30), (40, 0, 22, 40)]
        L.spawns = [[-20, 0, 30], [20, 0, 30], [-54, 0, 30], [54, 0, 30]]
    elif kind == "siege":
        L.keeps = [[-14, 0, 40], [14, 0, 40]]
        L.yard([0, 0, 40], 30, 16, [-16, 0, 16])
        L.walls += [(-34, -2, 24, 0, "river"), (34, -2, 24, 0, "river")]
        L.spawns = [[-24, 0, 14], [24, 0, 14], [0, 0, 12]]
    else:
        raise ValueError(f"unknown layout {kind}")
    return L


class Level:
    def __init__(self, n):
        self.n = n
        title, news, kind, waves = CAMPAIGN[n - 1]
        self.title = f"Level {n}: {title}"
        self.rng = random.Random(1000 + n)
        self.layout = layout(kind, self.rng)
        # The enemy grows faster than the player's purse: the waves' worth climbs
        # from half the start gold to one and a half times it (times the level's
        # pressure), the castles grow twelvefold, so the battles grow longer, and
        # the waves come further apart, so that they keep coming through them.
        self.start_gold = 800 + 40 * (n - 1)
        # Longer battles: the player's castle must last them.
        self.home_lives = round((2000 + 150 * (n - 1)) * HOME[n - 1] / 10) * 10
        strength = (1700 + 1000 * (n - 1)) * STRENGTH[n - 1]  # all the enemy's castles and gates together
        gates, keeps = len(self.layout.gates), len(self.layout.keeps)
        self.gate_lives = round(0.25 * strength / gates / 10) * 10 if gates else 0
        self.castle_lives = round((strength - gates * self.gate_lives) / keeps / 10) * 10
        # The waves follow a script: each round of the level's groups runs from the
        # lightest to the heaviest, so a battle's pressure is the level's, not a draw's.
        self.enemies = WAVE_SCRIPT.get(n) or sorted(waves, key=GROUP_WORTH.get)
        worth = self.start_gold * (0.5 + 0.05 * (n - 1)) * PRESSURE[n - 1]
        self.ene_count = max(3, round(worth / (sum(GROUP_WORTH[w] for w in waves) / len(waves))))
        # Seconds from one release to the next; from level 10 on, where the battles
        # are long, the waves are spread so that they keep coming through them.
        rhythm = 8 + 0.75 * (n - 1)
        if n >= 10:
            rhythm = max(rhythm, (duration(n) - 3) / self.ene_count)
        rhythm = RHYTHM.get(n, rhythm)
        self.start_wait = 3
        self.wave_wait = int(rhythm) - 3
        self.spawn_wait = round(rhythm - self.wave_wait, 2)
        self.random_spawns = (len(self.layout.spawns) > 2 or n >= 5) and n not in SPAWNS_IN_TURN
        held = f"{keeps} castles of {self.castle_lives}" if keeps > 1 else f"a castle of {self.castle_lives}"
        guard = f", {gates} gate{'s' if gates > 1 else ''} of {self.gate_lives}" if gates else ""
        self.mission = (f"{news}\n\nEnemy: {held}{guard}.\n"
                        f"{self.ene_count} waves march on your castle, {self.wave_order()}.\n"
                        f"Your gold: {self.start_gold}. Place your army, press PLAY.")
        self.relief_seed = 7 + n
        self.ground = [0.36, 0.58, 0.28, 1] if n < 17 else [0.42, 0.52, 0.26, 1]

    def wave_order(self):
        # The script as the mission panel tells it, the names broken into lines that fit the panel.
        names = [w.removeprefix("Enemy ") for w in self.enemies]
        if self.ene_count <= len(names):
            head, names = "in this order:", names[:self.ene_count]
        else:
            head = "round after round:"
        return "\n".join([head] + balanced_lines(names, 56))


def balanced_lines(items, width):
    """The items joined by commas, in as few lines of at most `width` characters as
    fit them, no item split across two, and the lines as even as that allows."""
    def pack(w):
        lines = []
        for i, item in enumerate(items):
            word = item + ("," if i < len(items) - 1 else "")
            if lines and len(lines[-1]) + 1 + len(word) <= w:
                lines[-1] += " " + word
            else:
                lines.append(word)
        return lines
    fewest = len(pack(width))
    for w in range(1, width + 1):
        lines = pack(w)
        if len(lines) == fewest:
            return lines


LEVEL = Level(1)


def rect(amin, amax, pos, size, pivot=None, raycast=None):
    r = {"type": "UiRect", "anchorMin": amin, "anchorMax": amax, "anchoredPosition": pos, "sizeDelta": size}
    r["pivot"] = pivot if pivot else [(amin[0] + amax[0]) / 2, (amin[1] + amax[1]) / 2]
    if raycast is not None:
        r["raycastTarget"] = raycast
    return r


def obj(name, *components, children=None, active=True, **extra):
    o = {"name": name, "components": list(components)}
    if children:
        o["children"] = children
    if not active:
        o["active"] = False
    o.update(extra)
    return o


def text(s, size=16, color=(1, 1, 1, 1), align="center", valign="middle", bold=False):
    t = {"type": "Text", "text": s, "fontSize": size, "color": list(color), "align": align, "verticalAlign": valign}
    if bold:
        t["bold"] = True
    return t


def image(color, **k):
    d = {"type": "Image", "color": list(color)}
    d.update(k)
    return d


def label(s, size=16, color=(1, 1, 1, 1), **k):
    return obj("Text", rect([0, 0], [1, 1], [0, 0], [0, 0], raycast=False), text(s, size, color, **k))


def binding(target, component, op, arg=None):
    b = {"target": target, "component": component, "op": op}
    if isinstance(arg, bool):
        b.update(argType="bool", bool=arg)
    elif isinstance(arg, int):
        b.update(argType="int", int=arg)
    return b


def button(name, caption, amin, amax, pos, size, on_click, color=BUTTON, text_color=(0.1, 0.1, 0.12, 1),
           font=16, active=True, children=(), pivot=None):
    return obj(name, rect(amin, amax, pos, size, pivot=pivot), image(color),
               {"type": "Button", "onClick": on_click},
               children=[label(caption, font, text_color, bold=True)] + list(children), active=active)


def manager_button(name, caption, op, amin, amax, pos, size, **k):
    return button(name, caption, amin, amax, pos, size, [binding("Manager", "Manager", op)], **k)


def panel(name, title, body, buttons, active=True, size=(520, 300), extra=None):
    children = [
        obj("Title", rect([0, 1], [1, 1], [0, -40], [0, 50]), text(title, 34, GOLD, bold=True)),
        obj("Body", rect([0, 0], [1, 1], [0, 10], [-40, -130]), text(body, 17, align="center")),
    ] + buttons + (extra or [])
    return obj(name, rect([0.5, 0.5], [0.5, 0.5], [0, 0], list(size)), image(PANEL), children=children,
               active=active)


def castle_bar(side, name_prefix, color, anchor_x):
    # A labelled strength bar: the group is what the HUD toggle hides.
    pivot_x = anchor_x
    x = 16 if anchor_x == 0 else -16
    return obj(f"{side} castle health", rect([anchor_x, 1], [anchor_x, 1], [x, -8], [300, 44], pivot=[pivot_x, 1]),
               children=[
                   obj("Caption", rect([0, 1], [1, 1], [0, 0], [0, 18], pivot=[0.5, 1], raycast=False),
                       text("Your castle" if side == "Player" else "Enemy castle", 14,
                            align="left" if anchor_x == 0 else "right")),
                   obj("Bar back", rect([0, 0], [1, 0], [0, 2], [0, 20], pivot=[0.5, 0], raycast=False),
                       image([0, 0, 0, 0.6])),
                   obj(f"{name_prefix} castle strength bar", rect([0, 0], [1, 0], [0, 2], [0, 20], pivot=[0.5, 0],
                                                                   raycast=False),
                       image(color, fillAmount=1)),
                   obj(f"{name_prefix} castle strength text",
                       rect([0, 0], [1, 0], [0, 2], [0, 20], pivot=[0.5, 0], raycast=False),
                       text("", 14, bold=True)),
               ])


def hud():
    troop_panel = obj("Character panel", rect([0, 0], [0, 0], [8, 8], [680, 100], pivot=[0, 0]), image(PANEL),
                      children=[obj("Character buttons", rect([0, 0], [1, 1], [0, 0], [0, 0], raycast=False),
                                    {"type": "HorizontalLayout", "spacing": 8, "padding": [8, 8]})])
    left = [0, 0]
    game_panel_children = [
        obj("Top bar", rect([0, 1], [1, 1], [0, 0], [0, 60], pivot=[0.5, 1]), image(PANEL)),
        castle_bar("Player", "Player", BLUE, 0),
        castle_bar("Enemy", "Enemy", RED, 1),
        obj("Gold background", rect([0.5, 1], [0.5, 1], [0, -6], [200, 48], pivot=[0.5, 1]), image([0.25, 0.2, 0.05, 0.9])),
        obj("Gold view", rect([0.5, 1], [0.5, 1], [0, -6], [200, 48], pivot=[0.5, 1], raycast=False),
            children=[obj("Gold caption", rect([0, 0], [0.45, 1], [0, 0], [0, 0], raycast=False),
                          text("Gold", 16, GOLD, align="right")),
                      obj("gold text", rect([0.5, 0], [1, 1], [0, 0], [0, 0], raycast=False),
                          text("0", 24, GOLD, align="left", bold=True))]),
        obj("added gold text", rect([0.5, 1], [0.5, 1], [130, -20], [90, 24], raycast=False),
            text("+", 16, GOLD)),
        obj("Amount of units label", rect([0.5, 1], [0.5, 1], [0, -70], [640, 22], raycast=False),
            children=[label("", 15)]),
        troop_panel,
        obj("Show/hide units holder", rect([0, 0], [0, 0], [692, 76], [32, 32], pivot=[0, 0]),
            children=[manager_button("Show/hide units", "-", "showHideUnits", [0, 0], [1, 1], [0, 0], [0, 0],
                                     font=20)]),
        manager_button("Play", "PLAY", "Play", [1, 0], [1, 0], [-280, 110], [150, 56], color=[0.3, 0.75, 0.3, 1],
                       font=24),
        manager_button("Reset button", "Reset", "Reset", [1, 0], [1, 0], [-280, 46], [150, 40], font=18),
        # Between the bomb button and PLAY, below the player's castle.
        obj("Deploy box", rect([0, 0], [0, 0], [290, 116], [550, 36], pivot=[0, 0], raycast=False),
            image([0, 0, 0, 0.45]),
            children=[label("Choose a troop below, click the field to place it, then press PLAY", 14)]),
        manager_button("Pause button", "II", "Pause", [0, 1], [0, 1], [16, -124], [48, 48], pivot=[0, 1], font=20),
        manager_button("Surrender", "Surrender", "surrender", [0, 1], [0, 1], [16, -180], [120, 36], pivot=[0, 1],
                       color=[0.8, 0.35, 0.3, 1], active=False),
        button("Settings button", "?", [0, 1], [0, 1], [72, -124], [48, 48],
               [binding("Manager", "Manager", "Info")], font=22, pivot=[0, 1]),
        obj("Character selection button", rect([0, 0], [0, 0], [8, 116], [150, 40], pivot=[0, 0]), image([1, 1, 1, 1]),
            {"type": "Button", "onClick": [binding("Manager", "CharacterManager", "selectCharacters")]},
            children=[label("Select units", 15, (0.1, 0.1, 0.12, 1), bold=True)], active=False),
        obj("Bomb button", rect([0, 0], [0, 0], [166, 116], [110, 40], pivot=[0, 0]), image([0.95, 0.6, 0.2, 1]),
            {"type": "Button", "onClick": [binding("Manager", "CharacterManager", "placeBomb")]},
            children=[label("Bomb", 16, (0.1, 0.1, 0.12, 1), bold=True),
                      obj("Loading bar", rect([0, 0], [1, 0], [0, 0], [0, 6], pivot=[0.5, 0], raycast=False),
                          image([1, 0, 0, 1], fillAmount=0))]),
        obj("gold warning", rect([0.5, 0.5], [0.5, 0.5], [0, 120], [360, 44], raycast=False), image([0.5, 0, 0, 0.8]),
            children=[label("Not enough gold!", 22, (1, 0.9, 0.8, 1), bold=True)]),
        settings_button(),
        obj("Show/hide minimap", rect([1, 0], [1, 0], [-8, 232], [32, 28], pivot=[1, 0]), image(BUTTON),
            {"type": "Button", "onClick": [binding("Manager", "Manager", "showHideMinimap")]},
            children=[label("-", 20, (0.1, 0.1, 0.12, 1), bold=True)]),
    ]
    game_panel_children.append(win_chance_text())
    children = [
        obj("Start panel", rect([0, 0], [1, 1], [0, 0], [0, 0]), image([0, 0, 0, 1]),
            children=[obj("Start title", rect([0.5, 0.5], [0.5, 0.5], [0, 0], [600, 80]),
                          text(f"Level {LEVEL.n}", 48, GOLD, bold=True))]),
        obj("Game panel", rect([0, 0], [1, 1], [0, 0], [0, 0], raycast=False), children=game_panel_children),
        panel("Mission", LEVEL.title, LEVEL.mission, size=(640, 360), buttons=
              [button("Mission OK", "To battle", [0.5, 0], [0.5, 0], [0, 40], [180, 44],
                      [binding("Mission", "HidePanel", "hide")])]),
        panel("Pause panel", "Paused", "", row_buttons([("Resume button", "Resume", "Resume"),
                                                      ("Pause restart button", "Restart", "Restart"),
                                                      ("Pause menu button", "Main menu", "Mainmenu")]),
              active=False, size=(540, 220)),
        result_panel("Victory panel", "Victory!", "The enemy castle has fallen.",
                     [("Next button", "Next level", "Next"), ("Victory restart button", "Play again", "Restart"),
                      ("Victory menu button", "Main menu", "Mainmenu")], "Victory"),
        # The manager says "You surrendered." here instead when the player gave up.
        result_panel("Game over panel", "Defeat", "Your castle has fallen.",
                     [("Defeat restart button", "Try again", "Restart"),
                      ("Defeat menu button", "Main menu", "Mainmenu")], "Defeat"),
        replay_bar(),
        obj("Tutorial", rect([0.5, 0.5], [0.5, 0.5], [0, 0], [620, 360]), image(PANEL),
            children=[
                obj("Title", rect([0, 1], [1, 1], [0, -36], [0, 44]), text("How to play", 30, GOLD, bold=True)),
                obj("Body", rect([0, 0], [1, 1], [0, 10], [-40, -120]),
                    text("Pick a troop type on the bottom bar and click the field to place it.\n"
                         "Press PLAY: your troops fight on their own.\n"
                         "Space: selection mode. Drag a box over your units, right-click to send them.\n"
                         "X: clear the selection.  Bomb: aim with the mouse, click to drop.\n"
                         "Camera: W A S D to move, middle mouse to turn, wheel to zoom.", 15)),
                button("Tutorial close", "Got it", [0.5, 0], [0.5, 0], [0, 36], [160, 44],
                       [binding("Manager", "Manager", "InfoQuit")]),
            ], scale=[0, 0, 1]),
    ]
    children[2]["components"].append({"type": "HidePanel"})
    return obj("HUD", {"type": "Canvas", "referenceHeight": 720}, replay_controls(), battle_series(),
               win_chance(), children=children)


RESULT_PANEL_SIZE = (900, 600)
ROW_BUTTON = (150, 44)
ROW_GAP = 16


def button_row(count):
    # Centre x of each button in an even row centred on the panel.
    step = ROW_BUTTON[0] + ROW_GAP
    return [(i - (count - 1) / 2) * step for i in range(count)]


def row_buttons(names, slots=None):
    # Manager buttons (name, caption, operation) from the left of an even,
    # centred row of `slots` buttons (by default just these).
    xs = button_row(slots or len(names))
    return [manager_button(n, c, op, [0.5, 0], [0.5, 0], [x, 40], list(ROW_BUTTON))
            for (n, c, op), x in zip(names, xs)]


def result_panel(name, title, body, names, prefix):
    # A result panel: title and line at the top, the battle's graphs in the
    # middle, and one centred row of buttons along the bottom, "Watch replay"
    # last. A battle just played is always there to watch, so the row is
    # laid out with it.
    buttons = row_buttons(names, len(names) + 1)
    children = [
        obj("Title", rect([0, 1], [1, 1], [0, -34], [0, 46]), text(title, 34, GOLD, bold=True)),
        obj("Body", rect([0, 1], [1, 1], [0, -78], [0, 26]), text(body, 17)),
        battle_graphs(prefix),
    ] + buttons + [watch_replay_button(prefix, button_row(len(names) + 1)[-1])]
    return obj(name, rect([0.5, 0.5], [0.5, 0.5], [0, 0], list(RESULT_PANEL_SIZE)), image(PANEL), children=children)


def watch_replay_button(prefix, x):
    return button(f"{prefix} watch replay", "Watch replay", [0.5, 0], [0.5, 0], [x, 40], list(ROW_BUTTON),
                  [binding("HUD", "ReplayControls", "watch")], color=[0.55, 0.75, 0.95, 1], active=False)


def battle_graphs(prefix):
    # The area the battle's graphs are drawn in (by the GUI pass).
    return obj(f"{prefix} battle graphs", rect([0, 0], [1, 1], [0, 0], [-40, -220], raycast=False),
               image([0, 0, 0, 0.35]), {"type": "BattleGraphs", "source": "HUD"})


def replay_bar(controls="HUD"):
    # Shown only while a replay is watched; pressed by the viewer's own
    # pointer, so it takes no pointer events from the replayed battle.
    # `controls` is the object with the ReplayControls.
    def speed_button(name, caption, x, op, arg=None):
        return obj(name, rect([0, 0.5], [0, 0.5], [x, 0], [56, 34], pivot=[0, 0.5], raycast=False), image(BUTTON),
                   {"type": "Button", "onClick": [binding(controls, "ReplayControls", op, arg)]},
                   children=[obj("Text", rect([0, 0], [1, 1], [0, 0], [0, 0], raycast=False),
                                 text(caption, 17, (0.1, 0.1, 0.12, 1), bold=True))])
    return obj("Replay controls", rect([0.5, 1], [0.5, 1], [0, -100], [540, 48], pivot=[0.5, 1], raycast=False),
               image([0.05, 0.07, 0.1, 0.9]), children=[
                   obj("Replay status", rect([0, 0], [0, 1], [12, 0], [280, 0], pivot=[0, 0.5], raycast=False),
                       text("Replay", 17, GOLD, align="left", bold=True)),
                   speed_button("Replay pause", "II", 296, "pause"),
                   speed_button("Replay 1x", "1x", 356, "speed", 1),
                   speed_button("Replay 2x", "2x", 416, "speed", 2),
                   speed_button("Replay 4x", "4x", 476, "speed", 4),
               ], active=False)


def win_chance_text():
    # Centred over PLAY (its centre is 355 from the right edge), above the deploy
    # hint, which reaches under PLAY on narrow screens, and left of the minimap;
    # shown while troops are placed.
    return obj("Win chance", rect([1, 0], [1, 0], [-355, 230], [180, 34], pivot=[0.5, 0], raycast=False),
               image([0.05, 0.07, 0.1, 0.85]),
               children=[obj("Win chance text", rect([0, 0], [1, 1], [0, 0], [0, 0], raycast=False),
                             text("", 18, GOLD, bold=True))], active=False)


def win_chance():
    return {"type": "WinChance", "text": "Win chance", "playButton": "Play"}


def battle_series():
    # Samples the battle for the result panels' graphs and the report.
    return {"type": "BattleSeries"}


def replay_controls():
    return {"type": "ReplayControls", "bar": "Replay controls", "status": "Replay status",
            "watchButtons": ["Victory watch replay", "Defeat watch replay"],
            "speedButtons": ["Replay pause", "Replay 1x", "Replay 2x", "Replay 4x"]}


def settings_button():
    # Opens the settings menu of the "Settings menu" template (a gear, next to "?").
    return obj("Settings", rect([0, 1], [0, 1], [128, -124], [48, 48], pivot=[0, 1]),
               image(BUTTON, sprite="settings icon"),
               {"type": "Button", "onClick": [binding("Settings menu", "Settings", "openSettingsMenu")]})


def touch_stand_ins():
    # The manager switches the images of the touch direction buttons; on the
    # desktop they are plain, undrawn objects so that its steps go through.
    names = ["Up button", "Down button", "Left button", "Right button", "Deploy units button"]
    return obj("Touch buttons", children=[obj(n, image([1, 1, 1, 1])) for n in names], only="desktop")


def manager():
    troops = [("Knight soldier", 50, "soldier icon"), ("Knight spearman", 90, "spear icon"),
              ("Knight archer", 80, "archer icon"), ("Knight gunner", 120, "gunner icon"),
              ("Knight wizard", 150, "wizard icon")]
    return obj("Manager",
               {"type": "CharacterManager", "startGold": LEVEL.start_gold,
                "troops": [{"deployableTroops": t, "troopCosts": c, "buttonImage": i} for t, c, i in troops],
                "button": "Troop button", "highlightSelectedButton": True, "buttonHighlight": [1, 0.85, 0.2, 1],
                "newUnitEffect": "New unit effect", "spawnSound": "place", "cursorTexture": "cursor",
                "cursorTexture1": "cursor_select", "rectangleStyle": {
                    "background": [0.3, 0.8, 1, 0.15], "border": [0.3, 0.8, 1, 0.9], "borderWidth": 2},
                "bombLoadingSpeed": 0.05, "BombRange": 16, "bombExplosion": "Bomb explosion"},
               {"type": "Manager", "fadespeed": 2, "Minimap": "Minimap camera", "showMinimap": True,
                "minimap": {"background": [0, 0, 0, 0], "border": [0.95, 0.85, 0.5, 1], "borderWidth": 3},
                "boxes": ["Deploy box"], "winingSound": "victory", "losingSound": "defeat",
                "leftButton": "Left button", "rightButton": "Right button", "upButton": "Up button",
                "downButton": "Down button", "deployUnitButton": "Deploy units button",
                "charSelectButton": "Character selection button", "SettButton": "Settings button",
                "surrenderButton": "Surrender", "showHideUnitButton": "Show/hide units holder",
                "pauseButton": "Pause button", "playerCastleHealth": "Player castle health",
                "enemyCastleHealth": "Enemy castle health", "topBar": "Top bar", "goldView": "Gold view",
                "goldBg": "Gold background", "ResetButton": "Reset button", "playButton": "Play",
                "box": "Deploy box", "pausePanel": "Pause panel", "tutorial": "Tutorial"},
               {"type": "EnemySpawner", "enabled": False,
                "enemies": LEVEL.enemies, "startWait": LEVEL.start_wait, "spawnWait": LEVEL.spawn_wait,
                "waveWait": LEVEL.wave_wait,
                "randomSpawnPositions": LEVEL.random_spawns, "enemiesInTurn": True,
                "eneCount": LEVEL.ene_count},
               {"type": "AudioSource"})


def yaw_towards(a, b):
    return round(math.degrees(math.atan2(b[0] - a[0], b[2] - a[2])), 1)


def camera_placement(home, keeps, fov=55.0):
    """Behind the player's castle on the line to the enemy's, high enough that both
    castles stand between the top bar and the troop panel (fractions of the
    screen height from the top), and steep enough that the castle hides no more
    than the first few steps of ground in front of it, where troops are placed."""
    kx = sum(k[0] for k in keeps) / len(keeps)
    kz = sum(k[2] for k in keeps) / len(keeps)
    dx, dz = kx - home[0], kz - home[2]
    span = math.hypot(dx, dz)
    ux, uz = dx / span, dz / span
    t = math.tan(math.radians(fov / 2))

    def screen(pitch, back, height, ahead, y):
        # Screen fraction from the top of a point `ahead` of the player's castle at height y.
        a = math.atan2(height - y, back + ahead)
        return 0.5 + math.tan(a - math.radians(pitch)) / (2 * t)

    best = None
    for pitch in range(38, 64, 2):
        for back in range(0, 120, 2):
            for height in range(20, 150, 2):
                if height <= 12:
                    continue
                # Where the sight line over the castle's front roof edge meets the ground.
                hidden = -back + height * (4.5 + back) / (height - 11)
                if hidden > 10:
                    continue
                far = screen(pitch, back, height, span + 4, 11)   # the far keep's roof
                near = screen(pitch, back, height, -5, 0)  # the foot of the player's castle, above the hint
                err = (far - 0.15) ** 2 + (near - 0.74) ** 2
                if best is None or err < best[0]:
                    best = (err, pitch, back, height)
    _, pitch, back, height = best
    pos = [round(home[0] - ux * back, 2), height, round(home[2] - uz * back, 2)]
    return pos, [pitch, round(math.degrees(math.atan2(ux, uz)), 1), 0]


def barrier(name, x, z, length, yaw, kind):
    # Walls, ridges and rivers block walking (obstacle) and clicks (collider).
    shape = {"wall": ([length, 3, 1.6], [0.62, 0.6, 0.56, 1], [length, 3, 1.6], 1.5),
             "ridge": ([length, 2.2, 4], [0.48, 0.42, 0.34, 1], [length, 2.2, 4], 1.1),
             "river": ([length, 0.12, 6], [0.22, 0.45, 0.75, 1], [length, 2, 6], 0.06)}[kind]
    draw, color, block, mid = shape
    return obj(name, {"type": "MeshRenderer", "mesh": "cube", "color": color, "size": draw, "offset": [0, mid, 0],
                      "castShadows": kind != "river"},
               {"type": "BoxCollider", "size": block, "center": [0, block[1] / 2, 0]},
               {"type": "NavObstacle", "size": block, "center": [0, block[1] / 2, 0]},
               position=[x, 0, z], rotation=[0, yaw, 0])


def wood(name, x, z, sx, sz, rng):
    # A block of trees the troops walk round.
    trees = []
    nx, nz = max(1, int(sx / 3.2)), max(1, int(sz / 3.2))
    for i in range(nx):
        for j in range(nz):
            tx = -sx / 2 + (i + 0.5) * sx / nx + rng.uniform(-0.6, 0.6)
            tz = -sz / 2 + (j + 0.5) * sz / nz + rng.uniform(-0.6, 0.6)
            s = round(rng.uniform(1.3, 1.9), 2)
            trees.append(obj(f"Tree {i}-{j}", {"type": "MeshRenderer", "mesh": "tree", "size": [s, s, s],
                                                "color": [0.16, 0.38 + rng.uniform(0, 0.1), 0.15, 1]},
                             position=[round(tx, 2), 0, round(tz, 2)], rotation=[0, rng.randint(0, 359), 0]))
    return obj(name, {"type": "BoxCollider", "size": [sx, 4, sz], "center": [0, 2, 0]},
               {"type": "NavObstacle", "size": [sx, 4, sz], "center": [0, 2, 0]},
               position=[x, 0, z], children=trees)


def world():
    L = LEVEL.layout
    rng = random.Random(LEVEL.n * 31)
    trees = []
    for i, (x, z) in enumerate([(-58, -20), (-57, 8), (-59, 30), (58, -10), (57, 22), (59, -38), (-56, -50),
                                (56, 52), (-30, 60), (30, -60), (-59, 55), (59, 5)]):
        trees.append(obj(f"Tree {i}", {"type": "MeshRenderer", "mesh": "tree", "color": [0.2, 0.45, 0.18, 1],
                                       "size": [1.6, 1.6, 1.6]}, position=[x, 0, z], rotation=[0, i * 37 % 360, 0]))
    rocks = [obj(f"Rock {i}", {"type": "MeshRenderer", "mesh": "rock", "color": [0.5, 0.5, 0.52, 1],
                               "size": [2, 1.2, 1.6]},
                 {"type": "BoxCollider", "size": [2, 1.2, 1.6], "center": [0, 0.6, 0]},
                 {"type": "NavObstacle", "size": [2, 1.2, 1.6], "center": [0, 0.6, 0]},
                 position=[x, 0, z], rotation=[0, r, 0])
             for i, (x, z, r) in enumerate(L.rocks)]
    barriers = [barrier(f"{kind.capitalize()} {i + 1}", x, z, length, yaw, kind)
                for i, (x, z, length, yaw, kind) in enumerate(L.walls)]
    woods = [wood(f"Wood {i + 1}", x, z, sx, sz, rng) for i, (x, z, sx, sz) in enumerate(L.woods)]
    cam_pos, cam_rot = camera_placement(L.home, L.keeps)
    keeps = [{"name": "Enemy castle" if i == 0 else f"Enemy castle {i + 1}", "template": "Enemy castle",
              "position": k, "rotation": [0, yaw_towards(k, L.home), 0],
              "override": {"Castle": {"lives": LEVEL.castle_lives}}} for i, k in enumerate(L.keeps)]
    return [
        obj("Main Camera", {"type": "Camera", "fieldOfView": 55, "farClip": 600},
            {"type": "CamController"}, {"type": "BattleCamera"},
            {"type": "AudioSource"},
            tag="MainCamera", position=cam_pos, rotation=cam_rot),
        obj("Minimap camera", {"type": "Camera", "orthographic": True, "orthographicSize": 62,
                               "viewportPosition": [0.795, 0], "viewportSize": [0.205, 0.31], "depth": 1,
                               "background": [0.1, 0.15, 0.1, 1]},
            position=[0, 150, 0], rotation=[90, 0, 0]),
        obj("Sun", {"type": "Light", "lightType": "directional", "intensity": 1.15, "color": [1, 0.96, 0.88, 1],
             "shadows": True},
            rotation=[50, -35, 0]),
        obj("Battle ground", {"type": "GroundCollider", "size": [130, 130], "cells": 64, "relief": 0.8,
                              "reliefSeed": LEVEL.relief_seed},
            {"type": "MeshRenderer", "mesh": "ground", "color": LEVEL.ground, "castShadows": False},
            tag="Battle ground"),
        {"name": "Player castle", "template": "Player castle", "position": L.home,
         "rotation": [0, yaw_towards(L.home, L.keeps[0]), 0], "override": {"Castle": {"lives": LEVEL.home_lives}}},
    ] + keeps + [
        # The first gate is named "Castle gate": its ruin always lies turned 90 degrees.
        {"name": "Castle gate" if i == 0 else f"Castle gate {i + 1}", "template": "Enemy castle gate", "position": g,
         "rotation": [0, yaw, 0], "override": {"Castle": {"lives": LEVEL.gate_lives}}}
        for i, (g, yaw) in enumerate(L.gates)
    ] + [
        obj(f"Spawn {i + 1}", tag="Enemy spawn position", position=p, rotation=[0, yaw_towards(p, L.home), 0])
        for i, p in enumerate(L.spawns)
    ] + [
        {"template": "target", "name": "target"},
        {"template": "Bomb range", "name": "Bomb range", "position": [0, 75, 0]},
    ] + trees + rocks + barriers + woods


OTHER_SCENES = {0: "main_menu.json", 1: "two_players.json", 2: "level_selection.json", 23: "campaign_complete.json"}


def main():
    global LEVEL
    here = os.path.dirname(os.path.abspath(__file__))
    scenes = os.path.join(here, "..", "assets", "scenes")
    listing = {}
    for n in range(1, 21):
        LEVEL = Level(n)
        scene = {"name": f"Level {n}",
                 "objects": world() + [manager(), hud(), touch_stand_ins(), {"template": "Mobile", "only": "touch"},
                             {"template": "Settings menu"}]}
        name = f"level_{n:02d}.json"
        with open(os.path.join(scenes, name), "w") as f:
            json.dump(scene, f, indent=1)
            f.write("\n")
        listing[str(n + 2)] = name  # levels 1 to 20 are build indexes 3 to 22
    # Scenes of other generators (scripts/make_menus.py and the two-player
    # battle), listed when their files exist.
    for index, name in OTHER_SCENES.items():
        if os.path.exists(os.path.join(scenes, name)):
            listing[str(index)] = name
    listing = dict(sorted(listing.items(), key=lambda kv: int(kv[0])))
    with open(os.path.join(scenes, "scenes.json"), "w") as f:
        json.dump({"scenes": listing}, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
