/*
 * Turns each call into one HttpRequest and awaits the host's hook for the outcome; http_get_text
 * builds on http_get, which builds on http_send. Texts are taken by value and moved along, so each
 * coroutine owns its arguments however long it stays suspended.
 */
#include "appdeck/src/http/http.hpp"

namespace appdeck::http {

platform::runtime::Task<std::optional<HttpResponse>> http_send(std::string url, std::string tag,
                                                               std::chrono::nanoseconds timeout,
                                                               HttpRequest::Headers headers,
                                                               std::optional<std::string> body, bool post) {
    const app::AppInfo* info = app::app_info();
    if (!info || !info->fetch) co_return std::nullopt;
    // With id "deck", version "1.2" and tag "news" the User-Agent becomes "deck/1.2 (news)".
    HttpRequest request(std::move(url), info->id + "/" + info->version + " (" + tag + ")", std::move(headers),
                        std::move(body), timeout, post);
    std::optional<HttpResponse> response = co_await info->fetch(std::move(request));
    co_return response;
}

platform::runtime::Task<std::optional<HttpResponse>> http_get(std::string url, std::string tag,
                                                              std::chrono::nanoseconds timeout) {
    std::optional<HttpResponse> response =
        co_await http_send(std::move(url), std::move(tag), timeout, {}, std::nullopt, false);
    co_return response;
}

platform::runtime::Task<std::optional<std::string>> http_get_text(std::string url, std::string tag,
                                                                  std::chrono::nanoseconds timeout) {
    std::optional<HttpResponse> response = co_await http_get(std::move(url), std::move(tag), timeout);
    // No answer and a status such as 304 or 404 both end as none here; a caller that must tell
    // them apart needs http_get.
    if (!response || response->status < 200 || response->status > 299) co_return std::nullopt;
    co_return std::move(response->text);
}

}  // namespace appdeck::http
