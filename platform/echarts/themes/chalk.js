// Brimvale's "chalk" chart theme: registered under that name when the chart library is loaded.
(function (echarts) {
  if (!echarts || !echarts.registerTheme) return;
  var axis = {
    axisLine: { lineStyle: { color: "#aaaaaa" } },
    axisTick: { lineStyle: { color: "#aaaaaa" } },
    axisLabel: { color: "#eeeeee" },
    splitLine: { lineStyle: { color: ["#aaaaaa"] } }
  };
  echarts.registerTheme("chalk", {
    color: ["#fc97af", "#87f7cf", "#f7f494", "#72ccff", "#f7c5a0", "#d4a4eb", "#d2f5a6", "#76f2f2"],
    backgroundColor: "#293441",
    textStyle: {},
    title: { textStyle: { color: "#ffffff" }, subtextStyle: { color: "#eeeeee" } },
    legend: { textStyle: { color: "#eeeeee" } },
    categoryAxis: axis,
    valueAxis: axis,
    timeAxis: axis,
    logAxis: axis
  });
})(typeof window !== "undefined" ? window.echarts : undefined);
