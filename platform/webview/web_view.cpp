// The web view of a window: the custom scheme, the bound-call channel and event delivery.
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/webview/shell.h"

namespace platform::webview {

namespace {

// ---- custom scheme ----

GBytes* body_bytes(SchemeResponse& response) {
  // A non-empty static_body wins over body. GBytes merely points at those bytes, so they must stay
  // valid for as long as WebKit may read the stream.
  if (!response.static_body.empty()) {
    return g_bytes_new_static(response.static_body.data(), response.static_body.size());
  }
  // WebKit may read the stream after serve_request() has returned, so the text moves to the heap
  // and the free function deletes it with the last reference. The data pointer is taken after the
  // move because a short string keeps its characters inside the object, where a move changes their
  // address.
  auto owned = std::make_unique<std::string>(std::move(response.body));
  const char* data = owned->data();
  const std::size_t size = owned->size();
  return g_bytes_new_with_free_func(
      data, size, [](gpointer text) { std::unique_ptr<std::string>(static_cast<std::string*>(text)); },
      owned.release());
}

// Escapes are decoded before the handler sees the path, so "/a%20b" arrives as "/a b". A null or
// empty path becomes "/".
std::string request_path(WebKitURISchemeRequest* request) {
  const char* raw = webkit_uri_scheme_request_get_path(request);
  if (raw == nullptr) {
    return "/";
  }
  gchar* decoded = g_uri_unescape_string(raw, nullptr);
  std::string path = decoded != nullptr ? decoded : raw;  // undecodable escapes stay as they are
  g_free(decoded);
  return path.empty() ? "/" : path;
}

void serve_request(WebKitURISchemeRequest* request, gpointer data) {
  Shell& shell = *static_cast<Shell*>(data);
  std::optional<SchemeResponse> found;
  if (shell.scheme_handler) {
    found = shell.scheme_handler(request_path(request));
  }
  if (!found) {
    found = SchemeResponse{404, "text/plain; charset=utf-8", "not found", {}};
  }
  GBytes* bytes = body_bytes(*found);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(found->status), nullptr);
  if (!found->content_type.empty()) {
    webkit_uri_scheme_response_set_content_type(response, found->content_type.c_str());
  }
  webkit_uri_scheme_request_finish_with_response(request, response);
  // The request and the objects behind it hold references of their own by now; these calls drop
  // just the local ones.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// ---- bound calls ----

// The page's pending promise; answered once, on the loop thread.
struct PendingReply {
  // Both are references taken in on_call(). Copies of this struct share them without adding any,
  // so answer() may run on one copy only, and once.
  JSCContext* js;
  WebKitScriptMessageReply* reply;

  void answer(const CallReply& result) const {
    if (result.ok) {
      JSCValue* value = jsc_value_new_string(js, result.text.c_str());
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
    } else {
      webkit_script_message_reply_return_error_message(reply, result.text.c_str());
    }
    webkit_script_message_reply_unref(reply);
    g_object_unref(js);
  }
};

// Hands the result to the loop thread. When the window is already gone the reply objects are left
// alone: they belong to a page that no longer exists, and releasing them off the loop is unsafe.
void send_reply(const std::shared_ptr<MainThread>& main, PendingReply pending, CallReply result) {
  main->post([pending, result = std::move(result)] { pending.answer(result); });
}

// Has to run on the loop thread, since it reads a live page value. A string passes as it is; other
// values become compact JSON, so an object {a: 1} arrives as {"a":1}. A null result becomes an
// empty message.
std::string message_text(JSCValue* value) {
  gchar* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : jsc_value_to_json(value, 0);
  std::string message = text != nullptr ? text : "";
  g_free(text);
  return message;
}

CallReply run_handler(const CallHandler& handler, std::string message) {
  // A handler's failure must reach the page, not end the process from a detached thread.
  try {
    return handler(std::move(message));
  } catch (const std::exception& failure) {
    return CallReply::error(failure.what());
  } catch (...) {
    return CallReply::error("the call failed");
  }
}

gboolean on_call(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  Shell& shell = *static_cast<Shell*>(data);
  // The answer usually comes after this signal handler has returned, so the context and the reply
  // need references that last until then.
  PendingReply pending{JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))), webkit_script_message_reply_ref(reply)};
  if (!shell.call_handler) {
    pending.answer(CallReply::error("no calls are bound"));
    return TRUE;
  }
  try {
    // The thread gets shared pointers to the queue and the handler instead of the shell, so it can
    // outlast the window. message_text() is evaluated while the lambda is built, still on the loop
    // thread.
    std::thread([main = shell.main, handler = shell.call_handler, pending, message = message_text(value)]() mutable {
      send_reply(main, pending, run_handler(*handler, std::move(message)));
    }).detach();
  } catch (const std::system_error& failure) {
    // Reached when the system cannot start another thread. The lambda took a copy of pending, so
    // this one can still reject the promise, which would otherwise stay open.
    pending.answer(CallReply::error(std::string("cannot start the call: ") + failure.what()));
  }
  return TRUE;
}

// ---- events ----

constexpr const char* kDeliverEvent =
    "const receive = window[receiver];"
    "if (typeof receive === 'function') {"
    "  receive(eventName, payloadText === '' ? null : JSON.parse(payloadText));"
    "}";

void on_event_delivered(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  // Finishing is needed even though the result is unused: it hands over the value or the error,
  // and both are owned here.
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value != nullptr) {
    g_object_unref(value);
  }
  if (error != nullptr) {
    g_error_free(error);  // the page's own handler failed: the page reports that itself
  }
}

// ---- view ----

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  Shell& shell = *static_cast<Shell*>(data);
  if (event == WEBKIT_LOAD_FINISHED && shell.hooks.on_dom_ready) {
    shell.hooks.on_dom_ready(*shell.owner);
  }
}

// The bound channel is open to whatever the view shows, so the view never shows content from
// elsewhere: navigations go only to the scheme, or to content the page itself made (about:, blob:, data:).
bool may_navigate_to(const Shell& shell, const char* uri) {
  gchar* scheme = uri != nullptr ? g_uri_parse_scheme(uri) : nullptr;
  const bool allowed =
      scheme != nullptr &&
      (g_ascii_strcasecmp(scheme, shell.options.scheme.c_str()) == 0 || g_ascii_strcasecmp(scheme, "about") == 0 ||
       g_ascii_strcasecmp(scheme, "blob") == 0 || g_ascii_strcasecmp(scheme, "data") == 0);
  g_free(scheme);
  return allowed;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  // FALSE leaves the decision to WebKit's default handling, TRUE ends it here. Response decisions
  // carry no navigation action to inspect.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (may_navigate_to(*static_cast<Shell*>(data),
                      webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)))) {
    return FALSE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

gboolean no_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) { return TRUE; }

WebKitWebContext* build_context(Shell& shell) {
  const WindowOptions& options = shell.options;
  WebKitWebsiteDataManager* data = nullptr;
  if (options.data_directory.empty()) {
    data = webkit_website_data_manager_new_ephemeral();
  } else {
    // The cache sits below the data directory, so "/d" gives "/d/cache" and removing "/d" removes
    // both.
    const std::string cache = options.data_directory + "/cache";
    data = webkit_website_data_manager_new("base-data-directory", options.data_directory.c_str(),
                                           "base-cache-directory", cache.c_str(), nullptr);
  }
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);

  // Secure and CORS-enabled, so the page is a secure context and fetch() reaches the scheme.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, options.scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, options.scheme.c_str());
  // The shell goes in as a bare pointer without a destroy callback, so it must outlive this
  // context and its requests.
  webkit_web_context_register_uri_scheme(context, options.scheme.c_str(), serve_request, &shell, nullptr);
  return context;
}

}  // namespace

// The scheme, the call channel and the signals are in place before the view is returned, so the
// caller's first load can already use them. Nothing is loaded here.
WebKitWebView* build_web_view(Shell& shell) {
  const WindowOptions& options = shell.options;
  WebKitWebContext* context = build_context(shell);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, options.call_channel.c_str(),
                                                                         nullptr);
  // The detail after "::" limits the signal to this one channel.
  const std::string signal = "script-message-with-reply-received::" + options.call_channel;
  g_signal_connect(content, signal.c_str(), G_CALLBACK(on_call), &shell);

  // The context and the content manager can be set at construction only, hence the properties. The
  // view then holds its own references to both.
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
  g_object_unref(content);
  g_object_unref(context);

  // GdkRGBA wants 0.0 to 1.0, so a channel of 255 becomes 1.0 and 51 becomes 0.2.
  const GdkRGBA background{options.background.red / 255.0, options.background.green / 255.0,
                           options.background.blue / 255.0, options.background.alpha / 255.0};
  webkit_web_view_set_background_color(view, &background);
  g_signal_connect(view, "context-menu", G_CALLBACK(no_context_menu), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &shell);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &shell);
  return view;
}

void deliver_event(Shell& shell, const std::string& name, const std::string& json_payload) {
  // Events are dropped silently once on_destroy() has cleared the view, or when no receiving
  // function is configured.
  if (shell.view == nullptr || shell.options.event_function.empty()) {
    return;
  }
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  // The keys become the variable names that kDeliverEvent reads, so the two must change together.
  g_variant_dict_insert(&arguments, "receiver", "s", shell.options.event_function.c_str());
  // GVariant strings must be UTF-8; anything else is repaired rather than dropped.
  gchar* valid_name = g_utf8_make_valid(name.c_str(), static_cast<gssize>(name.size()));
  gchar* valid_payload = g_utf8_make_valid(json_payload.c_str(), static_cast<gssize>(json_payload.size()));
  g_variant_dict_insert(&arguments, "eventName", "s", valid_name);
  g_variant_dict_insert(&arguments, "payloadText", "s", valid_payload);
  g_free(valid_name);
  g_free(valid_payload);
  // Name and payload travel as arguments, never as script text, so no payload can become code.
  webkit_web_view_call_async_javascript_function(shell.view, kDeliverEvent, -1, g_variant_dict_end(&arguments), nullptr,
                                                 nullptr, nullptr, on_event_delivered, nullptr);
}

}  // namespace platform::webview
