/*
 * Exercises the terrain engine through its flat ZR3 functions, and casts the handle back to
 * TerrainEngine where a check needs state those functions don't expose. Most tests build a small
 * engine, fill its tables from headers written to a temporary folder or with invented texture
 * names, and compare the returned ids and results. The expected values depend on call order,
 * because ids are slot numbers and a freed slot is given out again. The last test runs tasks on
 * the engine's loader to check how destruction treats running and waiting work.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>

#include "terrain_engine/engine/TerrainEngine.h"
#include "terrain_engine/engine/TerrainEngineInterface.h"
#include "platform/testing/TemporaryFolder.h"
#include "tools/terrain_package/PackageWriter.h"

namespace {

// An engine destroyed at the end of the test, whatever happens in it.
struct EngineHandle {
    // The four capacities go straight to ZR3NewEngine. The tests choose them small so that a table
    // is full after a few creations.
    EngineHandle(int spaces, int views, int samplers, int topos) : handle(ZR3NewEngine(spaces, views, samplers, topos))
    {
    }
    ~EngineHandle() { ZR3DelEngine(handle); }
    // The handle is the engine pointer itself, so a cast is enough to reach the members behind the
    // flat interface.
    TerrainEngine* operator->() const { return static_cast<TerrainEngine*>(handle); }
    ZR3Handle handle;
};

// Writes a space header named after its short name and returns the path. Two calls with different
// names therefore give two files in the same folder, and an empty layer list gives a space without
// layers.
std::string Header(const TemporaryFolder& folder, const std::string& name, std::vector<LayerSpec> layers = {})
{
    HeaderSpec layout;
    layout.shortName = name;
    layout.layers = std::move(layers);
    std::string path = folder.file(name + ".zr3");
    EXPECT_TRUE(WriteFile(path, WriteSpaceHeader(layout)));
    return path;
}

TEST(TerrainEngineInterface, NullHandleGivesTheFailureResults)
{
    // The outputs start at 5 so that the checks after the calls can show that a null handle leaves
    // them unwritten.
    int value = 5;
    unsigned name = 5;
    float height = 5;
    szrSpaceInfo info;
    szrLayerInfo layer;
    szrViewPrmOut out;
    EXPECT_EQ(ZR3NewSpace(nullptr, "x.zr3", 0), -1);
    EXPECT_EQ(ZR3NewSampler(nullptr, 2), -1);
    // A braced list is evaluated from left to right, and the index printed on a failure tells
    // which call gave a non-zero result.
    const int zeros[] = {
        ZR3DelSpace(nullptr, 0), ZR3NextSpace(nullptr, &value, &value), ZR3GetSpaceInfo(nullptr, 0, &info),
        ZR3GetLayerInfo(nullptr, 0, 0, &layer), ZR3GetSpaceFlags(nullptr, 0, &value),
        ZR3PopReleasedBuffer(nullptr, &name), ZR3FindPoolTex(nullptr, 1, 1, 1, &value, 1),
        ZR3AddPoolTex(nullptr, 1, 1, 1, 1), ZR3PickPoolTexToDelete(nullptr, &value, 1, 1, 1, 1),
        ZR3DelSampler(nullptr, 0), ZR3SetSamplerLevel(nullptr, 0, 8), ZR3AddSamplerSpace(nullptr, 0, 0),
        ZR3SampleHeight(nullptr, 0, 7, 46, 1, &height), ZR3GetView(nullptr, 0, &out)};
    for (size_t i = 0; i < std::size(zeros); ++i)
        EXPECT_EQ(zeros[i], 0) << i;
    EXPECT_EQ(value, 5);
    EXPECT_EQ(name, 5u);
    ZR3DelEngine(nullptr);

    double radius = 0;
    double perDegree = 0;
    ZR3GetEarthConstants(&radius, &perDegree);
    EXPECT_EQ(radius, 6368000.0);
    EXPECT_EQ(perDegree, 111142.5667669989);
    ZR3GetEarthConstants(nullptr, nullptr);
    double lon = 0;
    double lat = 0;
    // One degree east along the equator from 179.5 reaches 180.5, which has to come back wrapped
    // as -179.5.
    EXPECT_EQ(ZR3GeoDestination(179.5, 0, 90, perDegree, &lon, &lat), 1);
    EXPECT_NEAR(lon, -179.5, 1e-9);
    EXPECT_EQ(ZR3GeoDestination(0, 0, 0, 1, nullptr, &lat), 0);
}

TEST(TerrainEngineInterface, TablesHaveFixedCapacities)
{
    // A space capacity of 0 is raised to 1, whereas a sampler capacity of 0 stays 0 and makes each
    // creation fail.
    EngineHandle engine(0, 0, 0, 0);
    EXPECT_EQ(engine->Spaces().Capacity(), 1);
    EXPECT_EQ(ZR3NewSampler(engine.handle, 2), -1);

    EngineHandle two(1, 0, 1, 0);
    EXPECT_EQ(ZR3NewSampler(two.handle, 2), 0);
    EXPECT_EQ(ZR3NewSampler(two.handle, 2), -1);
    EXPECT_EQ(ZR3DelSampler(two.handle, 1), 0);  // equal to the capacity
    EXPECT_EQ(ZR3DelSampler(two.handle, 0), 1);
    EXPECT_EQ(ZR3DelSampler(two.handle, 0), 0);  // an empty slot
    // The deletion above freed slot 0, so the new sampler gets the same id again. An id kept after
    // its deletion may thus name another object.
    EXPECT_EQ(ZR3NewSampler(two.handle, 2), 0);
    EXPECT_EQ(ZR3SetSamplerLevel(two.handle, -1, 8), 0);
}

TEST(TerrainEngineInterface, SpacesAreNumberedDescribedAndWalked)
{
    TemporaryFolder folder;
    EngineHandle engine(3, 1, 2, 1);
    LayerSpec elevation;
    elevation.flags[3] = 0x1;
    LayerSpec texture;
    texture.flags[5] = 0x8;
    texture.sourceLevel[5] = 4;
    texture.rects = {{0, 8, 0, 8}};
    std::string a = Header(folder, "A", {elevation, texture});
    EXPECT_EQ(ZR3NewSpace(engine.handle, a.c_str(), 1), 0);
    EXPECT_EQ(ZR3NewSpace(engine.handle, a.c_str(), 1), -1);  // same short name
    EXPECT_EQ(ZR3NewSpace(engine.handle, Header(folder, "B").c_str(), 0), 1);
    EXPECT_EQ(ZR3NewSpace(engine.handle, Header(folder, "C").c_str(), 0), 2);
    EXPECT_EQ(ZR3NewSpace(engine.handle, Header(folder, "D").c_str(), 0), -1);  // full
    EXPECT_EQ(ZR3NewSpace(engine.handle, folder.file("none.zr3").c_str(), 0), -1);
    // Leaves a hole between slots 0 and 2, which the walk below must skip.
    EXPECT_EQ(ZR3DelSpace(engine.handle, 1), 1);
    EXPECT_EQ(ZR3DelSpace(engine.handle, 1), 0);

    // The walk starts at -1, and the cursor holds the slot last visited. It gives 0, passes over
    // the empty slot 1, gives 2 and then ends with the cursor at 3, the capacity.
    int cursor = -1;
    int space = -1;
    EXPECT_EQ(ZR3NextSpace(engine.handle, &cursor, &space), 1);
    EXPECT_EQ(space, 0);
    EXPECT_EQ(ZR3NextSpace(engine.handle, &cursor, &space), 1);
    EXPECT_EQ(space, 2);
    EXPECT_EQ(ZR3NextSpace(engine.handle, &cursor, &space), 0);
    EXPECT_EQ(cursor, 3);
    // -1 is the lowest cursor accepted; anything below it ends the walk at once.
    cursor = -2;
    EXPECT_EQ(ZR3NextSpace(engine.handle, &cursor, &space), 0);
    EXPECT_EQ(ZR3NextSpace(engine.handle, nullptr, &space), 0);

    int flags = -1;
    EXPECT_EQ(ZR3GetSpaceFlags(engine.handle, 0, &flags), 1);
    // The flags are joined over layers and over their entries: 0x1 from the first layer and 0x8
    // from the second give 0x9.
    EXPECT_EQ(flags, 0x9);
    EXPECT_EQ(ZR3GetSpaceFlags(engine.handle, 2, &flags), 1);
    EXPECT_EQ(flags, 0);
    // An empty slot clears the output to 0, unlike a null handle, which leaves it as it was.
    flags = 5;
    EXPECT_EQ(ZR3GetSpaceFlags(engine.handle, 1, &flags), 0);
    EXPECT_EQ(flags, 0);
    szrSpaceInfo info;
    ASSERT_EQ(ZR3GetSpaceInfo(engine.handle, 0, &info), 1);
    EXPECT_STREQ(info.shortName, "A");
    EXPECT_EQ(info.layerCount, 2);
    EXPECT_EQ(ZR3GetSpaceInfo(engine.handle, 0, nullptr), 0);
    szrLayerInfo layer;
    ASSERT_EQ(ZR3GetLayerInfo(engine.handle, 0, 1, &layer), 1);
    EXPECT_EQ(layer.sourceLevel[5], 4);
    EXPECT_EQ(layer.rectCount, 1);
    EXPECT_EQ(ZR3GetLayerInfo(engine.handle, 0, 2, &layer), 0);
    EXPECT_EQ(ZR3GetLayerInfo(engine.handle, 0, -1, &layer), 0);
    int id = 7;
    engine->FindSpaceByName("C", &id);
    EXPECT_EQ(id, 2);
    engine->FindSpaceByName("", &id);
    EXPECT_EQ(id, -1);
}

TEST(TerrainEngineInterface, TexturePoolAndReleaseList)
{
    EngineHandle engine(1, 1, 0, 0);
    unsigned name = 9;
    EXPECT_EQ(ZR3PopReleasedBuffer(engine.handle, &name), 0);
    // Popping from an empty list also overwrites the name with 0, so the earlier 9 doesn't
    // survive.
    EXPECT_EQ(name, 0u);
    engine->ReleaseList().Push(11);
    engine->ReleaseList().Push(12);
    EXPECT_EQ(ZR3PopReleasedBuffer(engine.handle, &name), 1);
    // Names come out in the order they were pushed: 11 went in before 12.
    EXPECT_EQ(name, 11u);

    // Texture name 0 is refused and takes no place in the pool.
    EXPECT_EQ(ZR3AddPoolTex(engine.handle, 0, 256, 256, 3), 0);
    EXPECT_EQ(engine->TexturePool().Count(), 0);
    for (int texture : {1, 2, 3})
        EXPECT_EQ(ZR3AddPoolTex(engine.handle, texture, 256, 256, 3), 1);
    int texture = 0;
    // With take at 0 the match stays in the pool; the later finds with take at 1 remove what they
    // return.
    EXPECT_EQ(ZR3FindPoolTex(engine.handle, 256, 256, 3, &texture, 0), 1);
    EXPECT_EQ(texture, 1);
    EXPECT_EQ(ZR3FindPoolTex(engine.handle, 256, 128, 3, &texture, 1), 0);
    // Three textures fit the wanted size and formats and two are to be kept, so the surplus one,
    // 3, is given up. The next call finds just two left and picks nothing.
    EXPECT_EQ(ZR3PickPoolTexToDelete(engine.handle, &texture, 2, 128, 3, 5), 1);
    EXPECT_EQ(texture, 3);
    EXPECT_EQ(ZR3PickPoolTexToDelete(engine.handle, &texture, 2, 128, 3, 5), 0);
    ZR3AddPoolTex(engine.handle, 4, 64, 64, 3);  // too small
    ZR3AddPoolTex(engine.handle, 5, 256, 256, 1);  // another layout
    // Keeping 200 would spare textures 4 and 5 if they counted as fitting. They are picked all the
    // same, one for its size of 64 below 128 and the other for format 1, which is neither 3 nor 5.
    EXPECT_EQ(ZR3PickPoolTexToDelete(engine.handle, &texture, 200, 128, 3, 5), 1);
    EXPECT_EQ(texture, 4);
    EXPECT_EQ(ZR3PickPoolTexToDelete(engine.handle, &texture, 200, 128, 3, 5), 1);
    EXPECT_EQ(texture, 5);
    EXPECT_EQ(ZR3FindPoolTex(engine.handle, 256, 256, 3, &texture, 1), 1);
    EXPECT_EQ(ZR3FindPoolTex(engine.handle, 256, 256, 3, &texture, 1), 1);
    EXPECT_EQ(texture, 2);
    EXPECT_EQ(ZR3FindPoolTex(engine.handle, 256, 256, 3, &texture, 1), 0);
}

TEST(TerrainEngineInterface, HemisphereTablesAndDecoders)
{
    EngineHandle engine(1, 0, 0, 0);
    const EngineTables& tables = engine->Tables();
    // The sizes are in bytes, two for each int16_t. The coarse table has 3072 values, or 1024
    // points of three, which makes 16 rings of 64; the fine one has 16384 points, or 64 rings of
    // 256.
    ASSERT_EQ(tables.Coarse().size() * 2, 6144u);
    ASSERT_EQ(tables.Fine().size() * 2, 98304u);
    // Components are unit vectors scaled to 32767, so the first point lies on the x axis.
    EXPECT_EQ(tables.Coarse()[0], 32767);
    EXPECT_EQ(tables.Coarse()[1], 0);
    EXPECT_EQ(tables.Coarse()[2], 0);
    for (const std::vector<int16_t>* table : {&tables.Coarse(), &tables.Fine()}) {
        // A ring has 64 points in the coarse table and 256 in the fine one. The last ring shrinks
        // to the pole, so its points all equal (0, 0, 32767).
        size_t points = table == &tables.Coarse() ? 64 : 256;
        for (size_t p = table->size() / 3 - points; p < table->size() / 3; ++p) {
            EXPECT_EQ((*table)[3 * p], 0);
            EXPECT_EQ((*table)[3 * p + 1], 0);
            EXPECT_EQ((*table)[3 * p + 2], 32767);
        }
    }
    // Ring 0, point 16 of the coarse table lies at longitude 90.
    EXPECT_EQ(tables.Coarse()[3 * 16], 0);
    EXPECT_EQ(tables.Coarse()[3 * 16 + 1], 32767);
    for (int type = 0; type < 4; ++type)
        EXPECT_EQ(tables.Decoder(type)->Type(), type);
    EXPECT_EQ(tables.Decoder(4), nullptr);
}

}  // namespace

namespace {

// A pass that works until the engine's deletion pauses its loader (bounded,
// should that never come): however late the deletion comes, this pass is
// still running then, so a task queued behind it is never started.
class SlowTask : public CzrTask
{
public:
    explicit SlowTask(const CzrLoadStack* loader) : loader(loader) {}
    int Run(const std::atomic<bool>* stop) override
    {
        // Set before the wait, so that the test can tell this pass has begun while it is still
        // busy.
        started.store(true);
        // At least 200 microseconds a turn over 300000 turns bounds the wait at roughly a minute
        // or somewhat more.
        for (int i = 0; i < 300000 && !stop->load() && !loader->PauseRequested(); ++i)
            usleep(200);
        return 1;
    }
    const CzrLoadStack* loader;
    std::atomic<bool> started{false};
};

TEST(TerrainEngineInterface, DestructionWaitsForThePassAndCancelsTheQueue)
{
    ZR3Handle handle = ZR3NewEngine(1, 0, 0, 0);
    CzrLoadStack& loader = static_cast<TerrainEngine*>(handle)->Loader();
    // The tasks live on the stack and are merely lent to the loader, so the engine has to be done
    // with them before the test returns.
    SlowTask running(&loader);
    SlowTask queued(&loader);
    ASSERT_EQ(loader.Push(&running, 1), 1);
    ASSERT_EQ(loader.Push(&queued, 1), 1);
    // Either task may be picked first, so the wait ends as soon as one of them has started.
    while (!running.started.load() && !queued.started.load())
        usleep(200);
    ZR3DelEngine(handle);  // waits for the pass, then cancels the other task
    EXPECT_FALSE(running.IsRunning());
    // Both flags set would mean that the waiting task was run instead of cancelled.
    EXPECT_FALSE(running.started.load() && queued.started.load());
}

}  // namespace
