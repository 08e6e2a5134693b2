// Brimvale's "westeros" chart theme: registered under that name when the chart library is loaded.
(function (echarts) {
  if (!echarts || !echarts.registerTheme) return;
  var axis = {
    axisLine: { lineStyle: { color: "#cccccc" } },
    axisTick: { lineStyle: { color: "#cccccc" } },
    axisLabel: { color: "#666666" },
    splitLine: { lineStyle: { color: ["#cccccc"] } }
  };
  echarts.registerTheme("westeros", {
    color: ["#516b91", "#59c4e6", "#edafda", "#93b7e3", "#a5e7f0", "#cbb0e3", "#7b96bd", "#b9d3ec"],
    backgroundColor: "#fcfcfc",
    textStyle: {},
    title: { textStyle: { color: "#516b91" }, subtextStyle: { color: "#666666" } },
    legend: { textStyle: { color: "#666666" } },
    categoryAxis: axis,
    valueAxis: axis,
    timeAxis: axis,
    logAxis: axis
  });
})(typeof window !== "undefined" ? window.echarts : undefined);
