#pragma once
// How a battle went, for the result panels' graphs and the run report: both
// sides' castle strength and units alive at every whole second of game
// time, and per troop type the player's kills and losses. It only reads the
// battle, so recording it changes nothing in it.
//
// A kill goes to the troop type of the nearest player unit that had the
// fallen enemy as its target; one that no unit was fighting (the bomb) goes
// to "Bomb".
#include <string>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/object_ref.h"

namespace bf {

class BattleSeries : public Behaviour {
    BF_BEHAVIOUR(BattleSeries)
public:
    void fields(Fields& f) override;
    void start() override;
    void lateUpdate() override;

    // Tags of each side (the two-player battle sets its own).
    std::string playerUnitTag = "Knight";
    std::string enemyUnitTag = "Enemy";
    std::string playerCastleTag = "Player Castle";
    std::string enemyCastleTag = "Enemy Castle";

    struct Sample {
        double time = 0;  // seconds of game time since the scene started
        float playerCastle = 0, enemyCastle = 0;
        int playerUnits = 0, enemyUnits = 0;
    };
    struct TroopType {
        std::string name;
        int kills = 0, losses = 0;
    };
    // One sample a second; the last entry is always the state of now.
    const std::vector<Sample>& samples() const { return samples_; }
    const std::vector<TroopType>& troopTypes() const { return types_; }
    float playerCastleStart() const { return playerStart_; }
    float enemyCastleStart() const { return enemyStart_; }
    // The series as JSON text, for the report.
    std::string json() const;

private:
    Sample measure() const;
    TroopType& type(const std::string& name);
    void countDeaths();

    std::vector<Sample> samples_;
    std::vector<TroopType> types_;
    std::vector<ObjectRef> counted_;  // fallen units already counted, until removed
    struct Vanishing {
        ObjectRef unit;
        bool own = false;
        std::string name, killer;
    };
    std::vector<Vanishing> vanishing_;  // alive last frame, of a kind removed as it dies
    float playerStart_ = 0, enemyStart_ = 0;
    long lastSecond_ = -1;
};

}  // namespace bf
