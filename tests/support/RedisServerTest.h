#pragma once
// A test fixture with a real redis-server of its own (RedisServerProcess) and its address parsed as the Redis
// pieces take it; the test is skipped when redis-server is not installed.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kits/redisrooms/RedisLink.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RedisServerProcess.h"

namespace testing_support {

class RedisServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (RedisServerProcess::Program().empty())
            GTEST_SKIP() << "redis-server is not installed (scripts/common.sh installs it)";
        redis = std::make_unique<RedisServerProcess>();
        std::string error;
        address = *redisrooms::ParseRedisAddress(redis->Address(), error);
    }

    LogCapture log;
    std::unique_ptr<RedisServerProcess> redis;
    redisrooms::RedisAddress address;
};

}  // namespace testing_support
