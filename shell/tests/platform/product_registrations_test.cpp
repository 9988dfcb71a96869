// What the product itself registers, checked without a display: its native services in start-up
// order, and for every command the permission table grants either a handler or the deliberate
// answer the command list names.
#include <gtest/gtest.h>

#include "command_catalog.h"
#include "desktop_app.h"
#include "loopback_asset_server.h"

namespace quarvel::shell::platform {
namespace {

class NoScheduler final : public CommandScheduler {
 public:
  void schedule(RunOn, std::function<void()>) override {}
  void evaluate(std::string) override {}
};

// Records what the services ask of the application; starts nothing.
class RecordingControl final : public AppControl {
 public:
  bool request_exit() override { return false; }
  void serve(std::unique_ptr<LoopbackAssetServer> server) override { served = std::move(server); }
  void close_loopback_server() override {}
  void set_exit_hook(std::function<int()> hook) override { exit_hook = std::move(hook); }

  std::unique_ptr<LoopbackAssetServer> served;
  std::function<int()> exit_hook;
};

class TestHost final : public ServiceHost {
 public:
  TestHost() { context_.permissions = permissions_; }
  const AppContext& context() const override { return context_; }
  CommandRouter& commands() override { return router_; }
  AppControl& app() override { return control_; }

  std::shared_ptr<const CommandPermissionTable> permissions_ =
      std::make_shared<const CommandPermissionTable>(CommandPermissionTable::build(false));
  AppContext context_;
  NoScheduler scheduler_;
  CommandRouter router_{permissions_, scheduler_};
  RecordingControl control_;
};

TEST(ProductStartUp, RegistersTheNativeServicesInOrder) {
  AppBuilder builder;
  register_native_services(builder);
  EXPECT_EQ(builder.services().names(),
            (std::vector<std::string_view>{"opener", "dialog", "deep-link", "notification",
                                           "process", "updater", "localhost"}));
}

TEST(ProductCommands, EveryGrantedCommandHasAHandlerOrADeliberateAnswer) {
  TestHost host;
  AppBuilder builder;
  register_native_services(builder);
  add_core_commands(host.commands(), builder.windows(), host.context());
  builder.services().initialize_all(host);

  EXPECT_EQ(host.commands().unanswered_commands(), std::vector<std::string>{});
  // The services reached the application through its controls, not by casting the host.
  EXPECT_NE(host.control_.served, nullptr);
  EXPECT_TRUE(host.control_.exit_hook);
}

}  // namespace
}  // namespace quarvel::shell::platform
