// The Node side of a peer comparison (bench/peer/compare.py): runs one named task, best of N.
// tasks: name -> async maker(dataDir) returning { run, result }: run() does the timed work,
// result() gives the canonical text of the last run's result.
export async function runTasks(tasks) {
  const args = { task: '', data: '.', runs: 3 }
  const argv = process.argv.slice(2)
  for (let i = 0; i + 1 < argv.length; i += 2) args[argv[i].replace(/^--/, '')] = argv[i + 1]
  const make = tasks[args.task]
  if (!make) {
    console.error(`unknown task "${args.task}"`)
    process.exit(2)
  }
  const { run, result } = await make(args.data)
  let bestWall = Infinity
  let bestCpu = 0
  for (let r = 0; r < Math.max(1, Number(args.runs)); r++) {
    const w0 = performance.now()
    const c0 = process.cpuUsage()
    await run()
    const wall = (performance.now() - w0) / 1000
    const c = process.cpuUsage(c0)
    if (wall < bestWall) {
      bestWall = wall
      bestCpu = (c.user + c.system) / 1e6
    }
  }
  console.log(JSON.stringify({ task: args.task, wall: bestWall, cpu: bestCpu, result: await result() }))
}
