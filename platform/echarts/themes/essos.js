// Brimvale's "essos" chart theme: registered under that name when the chart library is loaded.
(function (echarts) {
  if (!echarts || !echarts.registerTheme) return;
  var axis = {
    axisLine: { lineStyle: { color: "#cccccc" } },
    axisTick: { lineStyle: { color: "#cccccc" } },
    axisLabel: { color: "#666666" },
    splitLine: { lineStyle: { color: ["#cccccc"] } }
  };
  echarts.registerTheme("essos", {
    color: ["#893448", "#d95850", "#eb8146", "#ffb248", "#f2d643", "#ebdba4", "#c5a880", "#7c8c64"],
    backgroundColor: "#fdfcf5",
    textStyle: {},
    title: { textStyle: { color: "#893448" }, subtextStyle: { color: "#666666" } },
    legend: { textStyle: { color: "#666666" } },
    categoryAxis: axis,
    valueAxis: axis,
    timeAxis: axis,
    logAxis: axis
  });
})(typeof window !== "undefined" ? window.echarts : undefined);
