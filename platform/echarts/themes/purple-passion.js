// Brimvale's "purple-passion" chart theme: registered under that name when the chart library is loaded.
(function (echarts) {
  if (!echarts || !echarts.registerTheme) return;
  var axis = {
    axisLine: { lineStyle: { color: "#aaaaaa" } },
    axisTick: { lineStyle: { color: "#aaaaaa" } },
    axisLabel: { color: "#eeeeee" },
    splitLine: { lineStyle: { color: ["#aaaaaa"] } }
  };
  echarts.registerTheme("purple-passion", {
    color: ["#9b8bba", "#e098c7", "#8fd3e8", "#71669e", "#cc70af", "#7cb4cc", "#d1c1f2", "#b6e0ee"],
    backgroundColor: "#5b5c6e",
    textStyle: {},
    title: { textStyle: { color: "#ffffff" }, subtextStyle: { color: "#eeeeee" } },
    legend: { textStyle: { color: "#eeeeee" } },
    categoryAxis: axis,
    valueAxis: axis,
    timeAxis: axis,
    logAxis: axis
  });
})(typeof window !== "undefined" ? window.echarts : undefined);
