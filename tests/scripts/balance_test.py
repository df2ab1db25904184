#!/usr/bin/env python3
"""The balance tool's battle runs, with a stand-in for the game binary that
logs the files it was given, then writes a report or fails as it is told;
and its searches, with a stand-in for the battles."""
import concurrent.futures as futures
import contextlib
import hashlib
import importlib.machinery
import io
import json
import os
import random
import shutil
import sys
import tempfile
import types
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
loader = importlib.machinery.SourceFileLoader("balance", os.path.join(ROOT, "scripts", "balance"))
# The tool has no .py suffix: load it by hand into a fresh module.
balance = types.ModuleType("balance")
balance.__file__ = loader.path
loader.exec_module(balance)

GAME = r'''#!{python}
import json, os, sys, time
args = sys.argv[1:]
opt = lambda name: args[args.index(name) + 1]
with open(os.environ["FAKE_LOG"], "a") as log:
    log.write(json.dumps([opt("--input"), opt("--report"), opt("--prefs")]) + "\n")
json.load(open(opt("--input")))
time.sleep(0.3)  # long enough for runs started together to overlap
if os.environ.get("FAKE_CRASH"):
    for i in range(40):
        print(f"log line {{i}}", file=sys.stderr)
    print("engine: out of bounds", file=sys.stderr)
    sys.exit(134)
with open(opt("--report"), "w") as f:
    json.dump({{"shown": ["Victory panel"], "game_time": 60, "castles": [], "spawned": {{}}}}, f)
'''


class BattleRuns(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="balance-test-")
        self.game = os.path.join(self.dir, "game")
        with open(self.game, "w") as f:
            f.write(GAME.format(python=sys.executable))
        os.chmod(self.game, 0o755)
        self.log = os.path.join(self.dir, "runs.log")
        os.environ["FAKE_LOG"] = self.log
        os.environ.pop("FAKE_CRASH", None)
        self.field = balance.Field(1, os.path.join(ROOT, "assets"))
        self.army = balance.all_in(self.field, 0)
        balance.ERRORS.clear()

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def run_together(self, n):
        with futures.ThreadPoolExecutor(n) as pool:
            runs = [pool.submit(balance.battle, self.game, self.field, self.army, 1, 60, self.dir) for _ in range(n)]
            return [r.result() for r in runs]

    def test_the_same_army_and_seed_run_at_once_keep_their_files_apart(self):
        # The search may hand the same army to the pool twice; two runs that shared
        # a report would read or remove each other's and count as lost.
        results = self.run_together(3)
        self.assertEqual([r["result"] for r in results], ["win"] * 3)
        self.assertEqual(balance.ERRORS, [])
        with open(self.log) as f:
            files = [json.loads(line) for line in f]
        self.assertEqual(len(files), 3)
        for kind in range(3):
            self.assertEqual(len({run[kind] for run in files}), 3, "input, report and prefs differ per run")
        self.assertEqual(sorted(os.listdir(self.dir)), ["game", "runs.log"], "each run removes its files")

    def test_a_run_that_leaves_no_report_is_lost_and_says_why(self):
        os.environ["FAKE_CRASH"] = "1"
        said = io.StringIO()
        with contextlib.redirect_stderr(said):
            result = balance.battle(self.game, self.field, self.army, 3, 60, self.dir)
        self.assertEqual(result["result"], "error")
        self.assertEqual(len(balance.ERRORS), 1)
        text = said.getvalue()
        self.assertIn("level 1, seed 3", text)
        self.assertIn("exit code 134", text)
        self.assertIn("engine: out of bounds", text)
        self.assertNotIn("log line 0\n", text, "only the last lines of stderr")
        # The printed command line runs the same battle again: its input is kept.
        script = text.split("--input ")[1].split()[0]
        self.assertTrue(os.path.exists(script))
        os.remove(script)


class FakeRunner:
    """Scores each army by a hash of its key: a rugged landscape, the same on every call."""

    def __init__(self, search, check=0):
        self.args = types.SimpleNamespace(search=search, seeds=8, check=check, assets=os.path.join(ROOT, "assets"))

    def play(self, field, armies, seeds=None):
        out = []
        for a in armies:
            # Other seeds, other luck: the search's seeds (None) score apart from any others.
            luck = tuple(seeds) if seeds else ()
            h = int(hashlib.sha256(repr((a.key(), luck)).encode()).hexdigest(), 16)
            out.append({"wins": 4 + h % 5, "n": 8, "home": h % field.home_lives, "time": 40 + h % 300})
        return out


class Slope(FakeRunner):
    """More gunners and wider lines are better, no guard is better: a search gets far only
    by climbing. Records the best score of each batch of armies it is handed."""

    def __init__(self, search):
        super().__init__(search)
        self.batches = []

    def play(self, field, armies, seeds=None):
        gunners = [i for i, (name, _) in enumerate(field.troops) if name.endswith("gunner")][0]
        scores = [30 * a.counts[gunners] + a.width - (100 if a.guard is not None else 0) + 200 for a in armies]
        self.batches.append(max(scores))
        return [{"wins": 8, "n": 8, "home": x, "time": 60} for x in scores]


class Searches(unittest.TestCase):
    @staticmethod
    def fixed(runner, field):
        armies = [balance.all_in(field, i) for i in range(len(field.troops))] + [balance.even_mix(field)]
        return armies, runner.play(field, armies)

    def test_a_search_climbs_while_its_changes_help_and_stops_when_they_do_not(self):
        field = balance.Field(20, os.path.join(ROOT, "assets"))  # room for 13 gunners
        for size, seed in ((24, 4), (36, 0)):
            runner = Slope(search=size)
            tried = balance.search(runner, field, {}, random.Random(seed))
            rounds = runner.batches
            best = max(rounds)
            top = balance.leaders(tried, field.home_lives, 1)[0]
            self.assertEqual(tried[top.key()][1]["home"], best)
            self.assertGreater(best, rounds[0], "changes found more than the random armies")
            # A search stops after the rounds in a row that found nothing better, or at the cap.
            last_better = max(k for k, b in enumerate(rounds) if b > max(rounds[:k], default=-1))
            stale = len(rounds) - 1 - last_better
            if len(rounds) < balance.MAX_ROUNDS + 1:
                self.assertEqual(stale, balance.STALE_ROUNDS, rounds)
            else:
                self.assertLess(stale, balance.STALE_ROUNDS, rounds)
                self.assertGreater(best, max(rounds[:3]), "it climbed past the first two rounds of changes")

    def test_the_level_keeps_the_best_of_searches_that_each_climb_on_their_own(self):
        runner = FakeRunner(search=24)
        alone = [balance.measure(runner, 1, [rng]) for rng in balance.draws(1, 2)]
        both = balance.measure(runner, 1, balance.draws(1, 2))
        home = both["home_lives"]
        # Each search's best is what it finds alone, in either order: a later one does not
        # start from an earlier one's armies.
        self.assertEqual(both["draw_best"], [a["best_summary"] for a in alone])
        swapped = balance.measure(runner, 1, balance.draws(1, 2)[::-1])
        self.assertEqual(swapped["draw_best"], [a["best_summary"] for a in alone[::-1]])
        better = max(alone, key=lambda r: balance.margin(r["best_summary"], home))
        self.assertEqual(both["best_summary"], better["best_summary"])
        self.assertEqual(both["best"], better["best"])
        self.assertNotEqual(alone[0]["best_summary"], alone[1]["best_summary"], "the draws differ")
        # The first draw is the single search of before.
        self.assertEqual(balance.measure(runner, 1, [random.Random(1)])["best"], alone[0]["best"])

    def test_the_level_is_judged_on_seeds_no_search_saw(self):
        # The level's best is the best there of each search's leaders, not the luckiest on
        # the seeds they were picked on.
        runner = FakeRunner(search=24, check=16)
        row = balance.measure(runner, 1, balance.draws(1, 2))
        home = row["home_lives"]
        fresh = range(9, 25)
        field = balance.Field(1, runner.args.assets)
        fixed = {a.key(): (a, s) for a, s in zip(*self.fixed(runner, field))}
        leaders = []
        for rng in balance.draws(1, 2):
            own = balance.search(runner, field, fixed, rng)
            leaders += balance.leaders(own, home, balance.FINALISTS)
        judged = {a.key(): (a, s) for a, s in zip(leaders, runner.play(field, leaders, fresh))}
        winner = balance.leaders(judged, home, 1)[0]
        there = judged[winner.key()][1]
        self.assertEqual((row["best"], row["best_summary"]), (winner.label(field), there))
        self.assertEqual(row["best_search"], runner.play(field, [winner])[0])
        luckiest = max(leaders, key=lambda a: balance.margin(runner.play(field, [a])[0], home))
        self.assertNotEqual(luckiest.key(), winner.key(), "the fixture shows the fault")


if __name__ == "__main__":
    unittest.main()
